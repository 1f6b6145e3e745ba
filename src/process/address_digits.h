#pragma once

#include <cstdint>

namespace ProcessOperation {

// How many hex digits an address text may hold: 8 as ever, or 12 for the whole of a 64-bit
// process's user space.
enum class AddressDigits : std::uint8_t { Eight = 8, Twelve = 12 };

[[nodiscard]] constexpr int DigitCount(AddressDigits digits) {
    return static_cast<int>(digits);
}

}  // namespace ProcessOperation
