#pragma once

// The memory limits of a cgroup (v2) hierarchy, on Linux.

#include <cstdint>
#include <filesystem>

namespace machine {

// Bytes left under memory.max, less memory.current, of the cgroup folder `cgroup` and of each
// folder above it up to `root`, whichever is least; no limit where none is set or can be read.
[[nodiscard]] std::uint64_t CgroupRoom(const std::filesystem::path& cgroup,
                                       const std::filesystem::path& root);

}  // namespace machine
