#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace bench {

// The floor's plain printer: the listing's lines of the bytes read from `start`, CR LF between
// them, in the characters of the platform's text, none of nozoki's code in it.
template <class Char>
[[nodiscard]] std::basic_string<Char> PrintTable(std::span<const unsigned char> block,
                                                 std::uint32_t start) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const std::size_t lines = block.size() / 16;
    std::basic_string<Char> text(lines * 60 - 2, Char{' '});
    Char* out = text.data();
    for (std::size_t line = 0; line < lines; ++line) {
        const auto address = static_cast<std::uint32_t>(start + 16 * line);
        if (line > 0) {
            *out++ = Char{'\r'};
            *out++ = Char{'\n'};
        }
        for (int digit = 0; digit < 8; ++digit) {
            *out++ = static_cast<Char>(kDigits[(address >> (28 - 4 * digit)) & 0x0F]);
        }
        out += 2;
        for (std::size_t field = 0; field < 16; ++field) {
            const unsigned char byte = block[16 * line + field];
            *out++ = static_cast<Char>(kDigits[byte >> 4]);
            *out++ = static_cast<Char>(kDigits[byte & 0x0F]);
            ++out;
        }
    }
    return text;
}

}  // namespace bench
