/*
 * Computes a dump's text from its hex digits by arithmetic alone, so a character or a line is
 * found without storing the text. A line and the break before it take stride_ characters, and
 * dividing an offset by that gives the line and the place in it. Reading one character works from
 * that place; copying a range builds whole lines in a small buffer and cuts out what was asked
 * for. How far the bytes are written must be set before the copies show them.
 */
#include "dump_text.h"

#include <algorithm>
#include <array>

namespace listing {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";
constexpr std::size_t kBytesPerLine = 16;
constexpr std::size_t kFieldSize = 3;
constexpr int kMostDigits = 16;

}  // namespace

// digits_ is declared before stride_, so the stride is built on the clamped count: 8 digits give 8
// + 4 + 48 = 60.
DumpText::DumpText(std::string_view hex, std::uint64_t startAddress, int addressDigits)
    : hex_(hex),
      start_(startAddress),
      digits_(std::clamp(addressDigits, 1, kMostDigits)),
      stride_(static_cast<std::size_t>(digits_) + 4 + kBytesPerLine * kFieldSize) {}

char DumpText::At(std::size_t offset) const {
    const std::size_t line = offset / stride_;
    const std::size_t at = offset % stride_;
    const auto digits = static_cast<std::size_t>(digits_);
    if (at < 2) {
        return at == 0 ? '\r' : '\n';
    }
    if (at < 2 + digits) {
        // The address wraps as the digits do: the low bits of the sum.
        const std::uint64_t address = start_ + line * kBytesPerLine;
        return kDigits[(address >> (4 * (digits - 1 - (at - 2)))) & 0x0F];
    }
    if (at < 4 + digits) {
        return ' ';
    }
    const std::size_t field = at - 4 - digits;
    const std::size_t byte = line * kBytesPerLine + field / kFieldSize;
    return field % kFieldSize == 2 ? ' ' : hex_[2 * byte + field % kFieldSize];
}

std::size_t DumpText::MakeLine(std::size_t line, char* out) const {
    const auto digits = static_cast<std::size_t>(digits_);
    const std::uint64_t address = start_ + line * kBytesPerLine;
    char* to = out;
    *to++ = '\r';
    *to++ = '\n';
    for (std::size_t digit = 0; digit < digits; ++digit) {
        *to++ = kDigits[(address >> (4 * (digits - 1 - digit))) & 0x0F];
    }
    *to++ = ' ';
    *to++ = ' ';
    const std::size_t first = line * kBytesPerLine;
    const std::size_t end = std::min(first + kBytesPerLine, written_);
    for (std::size_t byte = first; byte < end; ++byte) {
        *to++ = hex_[2 * byte];
        *to++ = hex_[2 * byte + 1];
        *to++ = ' ';
    }
    return static_cast<std::size_t>(to - out);
}

template <class Char>
void DumpText::CopyTo(std::size_t from, std::size_t to, Char* out) const {
    // Room for the longest line: break, 16 digits, two spaces and 16 bytes of three characters.
    std::array<char, 4 + kMostDigits + kBytesPerLine * kFieldSize> line{};
    for (std::size_t at = from; at < to;) {
        const std::size_t number = at / stride_;
        const std::size_t length = MakeLine(number, line.data());
        const std::size_t begin = at - number * stride_;
        const std::size_t end = std::min(length, begin + (to - at));
        if (end <= begin) {
            return;  // past what is written
        }
        out = std::copy(line.begin() + static_cast<std::ptrdiff_t>(begin),
                        line.begin() + static_cast<std::ptrdiff_t>(end), out);
        at += end - begin;
    }
}

template void DumpText::CopyTo(std::size_t, std::size_t, char*) const;
template void DumpText::CopyTo(std::size_t, std::size_t, char16_t*) const;

// The first feed stands at offset 1 and the next a stride later: with a stride of 60, offset 61
// has one before it and offset 62 two.
std::size_t DumpText::BreaksBefore(std::size_t offset) const {
    return offset < 2 ? 0 : (offset - 2) / stride_ + 1;
}

}  // namespace listing
