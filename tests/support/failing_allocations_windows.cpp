#include <cstdlib>

#include "failing_allocations_raw.h"

namespace testsupport {

// Linked statically, the C++ library's own operator new is this program's alone to replace.
void* RawAllocate(std::size_t size, bool) {
    return std::malloc(size == 0 ? 1 : size);
}

void RawFree(void* block, bool) noexcept {
    std::free(block);
}

}  // namespace testsupport
