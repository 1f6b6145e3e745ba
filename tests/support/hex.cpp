/*
 * Formats numbers as upper-case hex text: an address padded to eight digits, and a run of known
 * bytes as two digits each, without separators.
 */
#include "hex.h"

#include <cstdio>

#include "fixture_layout.h"

namespace testsupport {

std::string Hex8(std::uint32_t value) {
    char text[9];
    std::snprintf(text, sizeof(text), "%08X", value);
    return text;
}

std::string KnownHex(std::size_t offset, std::size_t count) {
    std::string hex;
    for (std::size_t i = offset; i < offset + count; ++i) {
        char digits[3];
        std::snprintf(digits, sizeof(digits), "%02X", fixture::KnownByte(i));
        hex += digits;
    }
    return hex;
}

}  // namespace testsupport
