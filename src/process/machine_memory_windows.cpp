#include "machine_memory.h"

#include <windows.h>

#include <algorithm>

namespace machine {

std::uint64_t AvailableMemory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (!::GlobalMemoryStatusEx(&status)) {
        return 0;
    }
    // A 32-bit build runs out of address space long before the machine runs out of memory.
    return std::min<std::uint64_t>(status.ullAvailPhys, status.ullAvailVirtual);
}

}  // namespace machine
