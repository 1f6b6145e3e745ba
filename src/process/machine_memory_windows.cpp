#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstddef>
#include <limits>

#include "machine_memory.h"

namespace machine {

namespace {

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

[[nodiscard]] std::uint64_t Room(std::uint64_t limit, std::uint64_t used) {
    return limit > used ? limit - used : 0;
}

// The longest stretch of free address space: in a 32-bit process it is much less than all that
// is free, and a block longer than it cannot be had however much memory there is.
[[nodiscard]] std::uint64_t LargestFreeBlock() {
    SYSTEM_INFO system{};
    ::GetSystemInfo(&system);
    const auto granularity = std::uintptr_t{system.dwAllocationGranularity};
    auto at = reinterpret_cast<std::uintptr_t>(system.lpMinimumApplicationAddress);
    const auto end = reinterpret_cast<std::uintptr_t>(system.lpMaximumApplicationAddress);
    std::uint64_t largest = 0;
    bool seen = false;
    MEMORY_BASIC_INFORMATION region{};
    while (at < end && ::VirtualQuery(reinterpret_cast<const void*>(at), &region, sizeof(region)) ==
                           sizeof(region)) {
        seen = true;
        const auto base = reinterpret_cast<std::uintptr_t>(region.BaseAddress);
        const std::uintptr_t next = base + region.RegionSize;
        if (region.State == MEM_FREE && granularity > 0) {
            // A block starts at a multiple of the allocation granularity.
            const std::uintptr_t start = (base + granularity - 1) / granularity * granularity;
            if (next > start) {
                largest = std::max<std::uint64_t>(largest, next - start);
            }
        }
        if (next <= at) {
            break;
        }
        at = next;
    }
    return seen ? largest : kNoLimit;
}

// What a job object that holds this process leaves it.
[[nodiscard]] std::uint64_t JobRoom() {
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    if (!::QueryInformationJobObject(nullptr, JobObjectExtendedLimitInformation, &limits,
                                     sizeof(limits), nullptr)) {
        return kNoLimit;
    }
    const DWORD flags = limits.BasicLimitInformation.LimitFlags;
    std::uint64_t room = kNoLimit;
    if ((flags & JOB_OBJECT_LIMIT_PROCESS_MEMORY) != 0) {
        PROCESS_MEMORY_COUNTERS_EX counters{};
        counters.cb = sizeof(counters);
        const bool told =
            ::K32GetProcessMemoryInfo(::GetCurrentProcess(),
                                      reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                      sizeof(counters)) != FALSE;
        // Untold, the limit is taken as all used.
        const std::uint64_t used = told ? counters.PrivateUsage : limits.ProcessMemoryLimit;
        room = std::min(room, Room(limits.ProcessMemoryLimit, used));
    }
    if ((flags & JOB_OBJECT_LIMIT_JOB_MEMORY) != 0) {
        // What the job's processes commit now is not told here; its peak is at least that.
        room = std::min(room, Room(limits.JobMemoryLimit, limits.PeakJobMemoryUsed));
    }
    return room;
}

}  // namespace

std::uint64_t AvailableMemory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    std::uint64_t room = kNoLimit;
    if (::GlobalMemoryStatusEx(&status)) {
        // The commit the system can still make bounds a process as the physical memory does.
        room = std::min({status.ullAvailPhys, status.ullAvailPageFile, status.ullAvailVirtual});
    }
    return std::min({room, LargestFreeBlock(), JobRoom()});
}

}  // namespace machine
