#pragma once

// What memory this process can still take.

#include <cstdint>

namespace machine {

// Bytes this process could still allocate now, in one block: the least of what the machine
// has to give without pushing others out and of what the process's own limits leave it (its
// address space; on Linux RLIMIT_AS, RLIMIT_DATA and its memory cgroup; on Windows the commit
// the system can still make and its job's limits). What cannot be told limits nothing.
[[nodiscard]] std::uint64_t AvailableMemory();

}  // namespace machine
