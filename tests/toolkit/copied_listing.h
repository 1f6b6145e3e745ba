#pragma once

#include <string>

#include "hex.h"

namespace testsupport {

// The listing that copy_and_end copies: `lines` lines of 16 bytes, its first line headed by
// characters beyond ASCII.
[[nodiscard]] inline std::string CopiedListing(int lines) {
    std::string text = "ダンプ\r\n";
    for (int line = 0; line < lines; ++line) {
        text += (line > 0 ? "\r\n" : "") + Hex8(0x00400000u + 16u * static_cast<unsigned>(line)) +
                "  4D 5A 90 00 03 00 00 00 04 00 00 00 FF FF 00 00 ";
    }
    return text;
}

}  // namespace testsupport
