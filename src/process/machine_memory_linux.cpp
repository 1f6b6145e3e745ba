#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "machine_memory.h"
#include "memory_cgroup_linux.h"

namespace machine {

namespace {

constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

// A "Name: value kB" line's value of /proc/meminfo or /proc/self/status, in bytes.
[[nodiscard]] std::optional<std::uint64_t> KibibyteField(const char* file, std::string_view name) {
    std::ifstream in(file);
    for (std::string key; in >> key;) {
        std::uint64_t kibibytes = 0;
        if (key == name) {
            return in >> kibibytes ? std::optional(kibibytes * 1024) : std::nullopt;
        }
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return std::nullopt;
}

[[nodiscard]] std::uint64_t MachineRoom() {
    // MemAvailable counts what the kernel can free for a program, page cache included.
    if (const auto available = KibibyteField("/proc/meminfo", "MemAvailable:")) {
        return *available;
    }
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) * pageSize : kNoLimit;
}

// What the soft limit of `resource` leaves above the `used` bytes that it counts.
[[nodiscard]] std::uint64_t RlimitRoom(int resource, const char* usedField) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return kNoLimit;
    }
    const std::optional<std::uint64_t> used = KibibyteField("/proc/self/status", usedField);
    if (!used) {
        return kNoLimit;
    }
    return limit.rlim_cur > *used ? limit.rlim_cur - *used : 0;
}

// A number in a cgroup's file; nothing for "max" or what cannot be read.
[[nodiscard]] std::optional<std::uint64_t> CgroupNumber(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::uint64_t value = 0;
    return in >> value ? std::optional(value) : std::nullopt;
}

// The folder of this process's cgroup in the cgroup2 hierarchy, and that hierarchy's mount point.
[[nodiscard]] std::optional<std::pair<std::filesystem::path, std::filesystem::path>> OwnCgroup() {
    std::string own;
    std::ifstream cgroups("/proc/self/cgroup");
    for (std::string line; std::getline(cgroups, line);) {
        if (line.starts_with("0::")) {
            own = line.substr(3);
        }
    }
    if (own.empty()) {
        return std::nullopt;
    }
    // mountinfo: ID, parent, device, root, mount point, options..., "-", type, source, options.
    std::ifstream mounts("/proc/self/mountinfo");
    for (std::string line; std::getline(mounts, line);) {
        const std::size_t separator = line.find(" - ");
        if (separator == std::string::npos || !line.substr(separator + 3).starts_with("cgroup2 ")) {
            continue;
        }
        std::istringstream fields(line.substr(0, separator));
        std::string id, parent, device, root, mountPoint;
        if (!(fields >> id >> parent >> device >> root >> mountPoint)) {
            continue;
        }
        // Outside a cgroup namespace the mount may show a folder below the hierarchy's root.
        std::string_view below(own);
        if (root != "/" && below.starts_with(root)) {
            below.remove_prefix(root.size());
        }
        while (below.starts_with('/')) {
            below.remove_prefix(1);
        }
        const std::filesystem::path top(mountPoint);
        return std::pair(top / below, top);
    }
    return std::nullopt;
}

// The path without a trailing separator, so that folders compare equal.
[[nodiscard]] std::filesystem::path Folder(const std::filesystem::path& path) {
    std::filesystem::path folder = path.lexically_normal();
    return !folder.has_filename() && folder.has_relative_path() ? folder.parent_path() : folder;
}

}  // namespace

std::uint64_t CgroupRoom(const std::filesystem::path& cgroup, const std::filesystem::path& root) {
    std::uint64_t room = kNoLimit;
    const std::filesystem::path top = Folder(root);
    for (std::filesystem::path folder = Folder(cgroup);; folder = folder.parent_path()) {
        if (const auto most = CgroupNumber(folder / "memory.max")) {
            const std::uint64_t used = CgroupNumber(folder / "memory.current").value_or(0);
            room = std::min(room, *most > used ? *most - used : 0);
        }
        if (folder == top || folder == folder.parent_path() || !folder.has_relative_path()) {
            return room;
        }
    }
}

std::uint64_t AvailableMemory() {
    std::uint64_t room = std::min(
        {MachineRoom(), RlimitRoom(RLIMIT_AS, "VmSize:"), RlimitRoom(RLIMIT_DATA, "VmData:")});
    if (const auto cgroup = OwnCgroup()) {
        room = std::min(room, CgroupRoom(cgroup->first, cgroup->second));
    }
    return room;
}

}  // namespace machine
