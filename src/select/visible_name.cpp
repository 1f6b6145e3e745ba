/*
 * Goes through a name from the front, one UTF-8 character at a time, and builds a copy with the
 * hidden ones spelled out. Each decoded character is looked up in a sorted table of ranges, then
 * appended as a hex escape if it is found there and as its own bytes if not. No state is kept
 * between calls.
 */
#include "visible_name.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>

#include "utf8.h"

namespace selection {

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// Controls, format characters and separators of lines and paragraphs, and the fillers that
// show nothing; ascending.
constexpr Range kHidden[] = {
    {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x034F, 0x034F},
    {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x115F, 0x1160},   {0x17B4, 0x17B5},
    {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x206F},
    {0x3164, 0x3164},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF9, 0xFFFB},
    {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},
    {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
};

[[nodiscard]] bool IsHidden(char32_t c) {
    // Finds the first range that starts beyond c, so only the one before it can hold c. The ranges
    // must stay ascending and apart for this. For U+200C the search stops at 0x2028, and the range
    // before, 0x200B to 0x200F, holds it.
    const auto* after =
        std::upper_bound(std::begin(kHidden), std::end(kHidden), c,
                         [](char32_t value, const Range& r) { return value < r.first; });
    return after != std::begin(kHidden) && c <= std::prev(after)->last;
}

void AppendEscape(std::string& out, char32_t c) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string digits;
    // Takes digits from the low end and pads to four: U+00AD gives 00AD, U+E0001 gives E0001.
    for (auto value = static_cast<std::uint32_t>(c); value != 0 || digits.size() < 4; value >>= 4) {
        digits.insert(digits.begin(), kDigits[value & 0x0F]);
    }
    out += "\\u";
    out += digits;
}

}  // namespace

std::string VisibleName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    while (!name.empty()) {
        const std::optional<utf8::Decoded> next = utf8::DecodeFirst(name);
        // A byte that begins no well-formed character counts as one, so the loop still advances
        // and the byte is copied unchanged.
        const std::size_t length = next ? next->length : 1;
        if (next && IsHidden(next->character)) {
            AppendEscape(out, next->character);
        } else {
            out.append(name.substr(0, length));
        }
        name.remove_prefix(length);
    }
    return out;
}

}  // namespace selection
