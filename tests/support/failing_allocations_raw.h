#pragma once

// Where the stand-in operator new takes its memory from: one .cpp per OS.

#include <cstddef>

namespace testsupport {

// The request after the test's own judgement; nullptr where it cannot be served.
[[nodiscard]] void* Allocate(std::size_t size, bool array);
[[nodiscard]] void* RawAllocate(std::size_t size, bool array);
void RawFree(void* block, bool array) noexcept;

}  // namespace testsupport
