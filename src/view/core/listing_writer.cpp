/*
 * Lays out a block of hex text as dump lines, through a sink that either receives finished pieces
 * or takes the whole block and builds the text itself. The overload with a per-byte callback wraps
 * it as a pace of one-byte runs and hands over to the other, so both share one loop and one way of
 * stopping. The extent is pure arithmetic on the same line shape, without touching a sink.
 */
#include "listing_writer.h"

#include <algorithm>
#include <array>

namespace view {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";
constexpr std::size_t kBreakAndGap = 4;  // a line head's CR LF, and two spaces after its digits
constexpr std::size_t kFieldLength = 3;

}  // namespace

ListingExtent ListingExtentOf(std::int32_t byteCount, ProcessOperation::AddressDigits digits) {
    const std::size_t bytes = byteCount > 0 ? static_cast<std::size_t>(byteCount) : 0;
    // Rounds up, so a partial last line counts: 20 bytes with 8 digits give 2 lines and 2 * 12 +
    // 20 * 3 = 84 characters.
    const std::size_t lines = (bytes + 15) / 16;
    const std::size_t headLength =
        kBreakAndGap + static_cast<std::size_t>(ProcessOperation::DigitCount(digits));
    return {.characters = lines * headLength + bytes * kFieldLength, .lines = lines};
}

ListingEnd WriteListing(ListingSink& sink, std::uint64_t startAddress, std::string_view hexText,
                        std::int32_t byteCount, const std::function<bool()>& afterByte,
                        ProcessOperation::AddressDigits digits) {
    const WritingPace everyByte{.runLength = [] { return std::int64_t{1}; },
                                .afterRun = [&afterByte](std::int64_t) { return afterByte(); }};
    return WriteListing(sink, startAddress, hexText, byteCount, everyByte, digits);
}

ListingEnd WriteListing(ListingSink& sink, std::uint64_t startAddress, std::string_view hexText,
                        std::int32_t byteCount, const WritingPace& pace,
                        ProcessOperation::AddressDigits digits) {
    // Never past the text, whatever the count says.
    const std::int64_t count = std::min<std::int64_t>(byteCount, hexText.size() / 2);
    const int places = ProcessOperation::DigitCount(digits);
    // An empty listing never offers the block, so such a sink is told nothing.
    if (count > 0 && sink.TakeBlock(hexText.substr(0, static_cast<std::size_t>(2 * count)),
                                    startAddress, places)) {
        for (std::int64_t written = 0; written < count;) {
            // Keeps progress certain: a run length of 0 still writes one byte, and a long one
            // stops at the count.
            const std::int64_t run = std::clamp<std::int64_t>(pace.runLength(), 1, count - written);
            written += run;
            sink.Written(written);
            if (pace.afterRun(run)) {
                return ListingEnd::Cancelled;
            }
        }
        sink.DropOpeningBreak();
        return ListingEnd::Completed;
    }
    // 12 characters for 8 digits and 16 for 12, both within the array.
    const std::size_t headSize = 2 + static_cast<std::size_t>(places) + 2;
    std::uint64_t lineAddress = startAddress;
    std::array<char, 20> head{};
    head[0] = '\r';
    head[1] = '\n';
    head[headSize - 2] = ' ';
    head[headSize - 1] = ' ';
    std::array<char, 3> field = {'0', '0', ' '};
    for (std::int64_t i = 0; i < count; ++i) {
        if (i % 16 == 0) {
            for (int digit = 0; digit < places; ++digit) {
                head[2 + digit] = kDigits[(lineAddress >> (4 * (places - 1 - digit))) & 0x0F];
            }
            lineAddress += 16;
            sink.Append(std::string_view(head.data(), headSize));
        }
        field[0] = hexText[static_cast<std::size_t>(2 * i)];
        field[1] = hexText[static_cast<std::size_t>(2 * i + 1)];
        sink.Append(std::string_view(field.data(), field.size()));
        // Text appended here is paced byte by byte; runLength is not consulted.
        if (pace.afterRun(1)) {
            return ListingEnd::Cancelled;
        }
    }
    // With no bytes no head was appended, so there is no break to remove.
    if (count > 0) {
        sink.DropOpeningBreak();
    }
    return ListingEnd::Completed;
}

}  // namespace view
