#pragma once

#include <string>

#include "hex.h"

namespace testsupport {

// The listing that copy_and_end copies: `lines` lines of 16 bytes, its first line headed by
// characters beyond ASCII; in the box its lines end in CR LF, pasted into another X program
// in LF.
[[nodiscard]] inline std::string CopiedListing(int lines, const std::string& lineEnd = "\r\n") {
    std::string text = "ダンプ" + lineEnd;
    for (int line = 0; line < lines; ++line) {
        text += (line > 0 ? lineEnd : "") + Hex8(0x00400000u + 16u * static_cast<unsigned>(line)) +
                "  4D 5A 90 00 03 00 00 00 04 00 00 00 FF FF 00 00 ";
    }
    return text;
}

}  // namespace testsupport
