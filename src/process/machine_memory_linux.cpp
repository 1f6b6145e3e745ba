#include "machine_memory.h"

#include <unistd.h>

#include <fstream>
#include <string>

namespace machine {

std::uint64_t AvailableMemory() {
    // MemAvailable counts what the kernel can free for a program, page cache included.
    std::ifstream meminfo("/proc/meminfo");
    for (std::string key; meminfo >> key;) {
        std::uint64_t kibibytes = 0;
        if (key == "MemAvailable:" && meminfo >> kibibytes) {
            return kibibytes * 1024;
        }
        meminfo.ignore(256, '\n');
    }
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * pageSize : 0;
}

}  // namespace machine
