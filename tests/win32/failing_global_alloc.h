#pragma once

// Memory blocks for the clipboard that run short on purpose: while a FailingGlobalAlloc lives,
// this program's calls of GlobalAlloc for at least `bytes` bytes fail as the system's do when
// memory runs out. Its import of the function is bent, so the code under test is unchanged.

#include <cstddef>

namespace testsupport {

class FailingGlobalAlloc {
public:
    explicit FailingGlobalAlloc(std::size_t bytes);
    ~FailingGlobalAlloc();
    FailingGlobalAlloc(const FailingGlobalAlloc&) = delete;
    FailingGlobalAlloc& operator=(const FailingGlobalAlloc&) = delete;

    // Whether the program's import could be bent; without it nothing fails.
    [[nodiscard]] bool bent() const { return slot_ != nullptr; }
    // The calls refused so far.
    [[nodiscard]] int failed() const;

private:
    void** slot_ = nullptr;
    void* original_ = nullptr;
};

}  // namespace testsupport
