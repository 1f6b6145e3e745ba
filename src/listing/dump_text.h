#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace listing {

// The text of a dump as far as it is written, made from the block's hex text whenever it is
// asked for and never stored: per 16 bytes a line head (CR LF, the line's address in
// `addressDigits` upper-case hexadecimal digits, two spaces), then per byte its two characters
// and a space. The text begins with a line break; the listing drops it once it is complete.
class DumpText {
public:
    // `hex` (two characters a byte) must outlive this text and stay as it is.
    DumpText(std::string_view hex, std::uint64_t startAddress, int addressDigits);

    // Advances the text to `bytes` bytes, no further than the hex text holds. Inline: a dump
    // calls it once a byte.
    void SetWritten(std::size_t bytes) {
        written_ = bytes < hex_.size() / 2 ? bytes : hex_.size() / 2;
        size_ = SizeOf(written_);
    }
    [[nodiscard]] std::size_t Written() const { return written_; }
    [[nodiscard]] std::size_t Size() const { return size_; }

    [[nodiscard]] char At(std::size_t offset) const;
    // The characters [from, to) into `out`, which has room for them.
    template <class Char>
    void CopyTo(std::size_t from, std::size_t to, Char* out) const;
    // Line feeds before `offset`, and where the one numbered `index` (from 0) stands.
    [[nodiscard]] std::size_t BreaksBefore(std::size_t offset) const;
    [[nodiscard]] std::size_t BreakOffset(std::size_t index) const { return index * stride_ + 1; }
    // Characters of a full line, without its break.
    [[nodiscard]] std::size_t LineLength() const { return stride_ - 2; }
    [[nodiscard]] int AddressDigits() const { return digits_; }

private:
    [[nodiscard]] std::size_t SizeOf(std::size_t bytes) const {
        constexpr std::size_t kBytesPerLine = 16;
        const std::size_t partial = bytes % kBytesPerLine;
        const std::size_t head = stride_ - kBytesPerLine * 3;
        return bytes / kBytesPerLine * stride_ + (partial > 0 ? head + partial * 3 : 0);
    }
    // Line `line`'s text from its break on, as much of it as is written, into `out`.
    std::size_t MakeLine(std::size_t line, char* out) const;

    std::string_view hex_;
    std::uint64_t start_;
    int digits_;
    std::size_t stride_;  // a line and the break before it
    std::size_t written_ = 0;
    std::size_t size_ = 0;
};

}  // namespace listing
