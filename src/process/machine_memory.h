#pragma once

// What memory the machine has to give.

#include <cstdint>

namespace machine {

// Bytes of physical memory that this program could take now without pushing others out; the
// whole physical memory where the system says no more.
[[nodiscard]] std::uint64_t AvailableMemory();

}  // namespace machine
