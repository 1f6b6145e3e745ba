#pragma once

// The rules of UTF-8 that the layers share: how long a character is, and reading one.

#include <cstddef>
#include <optional>
#include <string_view>

namespace utf8 {

[[nodiscard]] constexpr bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// How many bytes the character that `lead` begins takes; 0 for a byte that begins none.
[[nodiscard]] constexpr std::size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    return lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
}

struct Decoded {
    char32_t character;
    std::size_t length;
};

// The well-formed character at the start of `text`, if there is one: not overlong, no surrogate,
// nothing beyond U+10FFFF.
[[nodiscard]] constexpr std::optional<Decoded> DecodeFirst(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const auto lead = static_cast<unsigned char>(text[0]);
    const std::size_t length = SequenceLength(lead);
    if (length == 0 || text.size() < length) {
        return std::nullopt;
    }
    constexpr char32_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    constexpr char32_t kLowest[] = {0, 0, 0x80, 0x800, 0x10000};
    char32_t c = lead & kLeadBits[length];
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[i]);
        if (!IsContinuation(next)) {
            return std::nullopt;
        }
        c = c << 6 | (next & 0x3F);
    }
    if (c < kLowest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return std::nullopt;
    }
    return Decoded{c, length};
}

}  // namespace utf8
