#pragma once

// Memory that runs short on purpose, for what no machine can be made to show on demand: while a
// FailingAllocations lives, requests through operator new of at least `bytes` bytes throw
// std::bad_alloc, after the first `spared` of them. Smaller requests are served as ever.

#include <cstddef>

namespace testsupport {

class FailingAllocations {
public:
    explicit FailingAllocations(std::size_t bytes, int spared = 0);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;

    // The requests refused so far.
    [[nodiscard]] int failed() const;
};

}  // namespace testsupport
