#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace testsupport {

// An address as 8 upper-case hex digits.
[[nodiscard]] std::string Hex8(std::uint32_t value);
// The hex text of the fixture's known bytes from `offset` on.
[[nodiscard]] std::string KnownHex(std::size_t offset, std::size_t count);

}  // namespace testsupport
