#include <dlfcn.h>

#include <cstdlib>

#include "failing_allocations_raw.h"

namespace testsupport {

namespace {

// The operator new and delete that this program's own stand in for: the C++ library's, or a
// sanitizer's, which must see every block it hands out come back to it.
template <class Function>
[[nodiscard]] Function Next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

using New = void* (*)(std::size_t);
using Delete = void (*)(void*);

}  // namespace

void* RawAllocate(std::size_t size, bool array) {
    static const New single = Next<New>("_Znwm");
    static const New many = Next<New>("_Znam");
    const New next = array ? many : single;
    if (next == nullptr) {
        std::abort();
    }
    return next(size);
}

void RawFree(void* block, bool array) noexcept {
    static const Delete single = Next<Delete>("_ZdlPv");
    static const Delete many = Next<Delete>("_ZdaPv");
    const Delete next = array ? many : single;
    if (next == nullptr) {
        std::abort();
    }
    next(block);
}

}  // namespace testsupport
