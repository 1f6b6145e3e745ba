#pragma once

// The rules of UTF-8 that the layers share: how long a character is, reading one, and the
// conversions to and from UTF-16.

#include <cstddef>
#include <optional>
#include <string_view>
#include <utility>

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

inline constexpr char32_t kReplacement = 0xFFFD;

// Calls `put` with each UTF-16 unit of `text`; each byte that begins no well-formed character
// becomes U+FFFD.
template <class Put>
constexpr void ToUtf16(std::string_view text, Put put) {
    while (!text.empty()) {
        const auto lead = static_cast<unsigned char>(text[0]);
        if (lead < 0x80) {
            put(static_cast<char16_t>(lead));
            text.remove_prefix(1);
            continue;
        }
        const std::optional<Decoded> next = DecodeFirst(text);
        const char32_t c = next ? next->character : kReplacement;
        if (c >= 0x10000) {
            put(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            put(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            put(static_cast<char16_t>(c));
        }
        text.remove_prefix(next ? next->length : 1);
    }
}

// How many bytes at the end of `text` begin a character that goes on beyond it.
[[nodiscard]] constexpr std::size_t IncompleteTail(std::string_view text) {
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const auto byte = static_cast<unsigned char>(text[text.size() - back]);
        if (!IsContinuation(byte)) {
            return SequenceLength(byte) > back ? back : 0;
        }
    }
    return 0;
}

// Writes the UTF-8 of `c` at `to`, and returns the end of what it wrote: at most 4 bytes.
constexpr char* Encode(char32_t c, char* to) {
    if (c < 0x80) {
        *to++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *to++ = static_cast<char>(0xC0 | (c >> 6));
        *to++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *to++ = static_cast<char>(0xE0 | (c >> 12));
        *to++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *to++ = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *to++ = static_cast<char>(0xF0 | (c >> 18));
        *to++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *to++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *to++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return to;
}

// Reads UTF-16 a unit at a time, however it comes in pieces, and calls `put` with each
// character: a surrogate pair split between pieces is joined, and a surrogate without its other
// half is U+FFFD.
class FromUtf16 {
public:
    template <class Put>
    constexpr void Read(char16_t unit, Put put) {
        const char16_t high = std::exchange(high_, 0);
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            put(high != 0 ? 0x10000 + ((char32_t{high} - 0xD800) << 10) + (unit - 0xDC00)
                          : kReplacement);
            return;
        }
        if (high != 0) {
            put(kReplacement);
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            high_ = unit;
        } else {
            put(char32_t{unit});
        }
    }
    // Whether a surrogate waits for its other half.
    [[nodiscard]] constexpr bool Waiting() const { return high_ != 0; }
    // The text has ended: a surrogate still waiting for its other half never gets it.
    template <class Put>
    constexpr void Finish(Put put) {
        if (std::exchange(high_, 0) != 0) {
            put(kReplacement);
        }
    }

private:
    char16_t high_ = 0;
};

}  // namespace utf8
