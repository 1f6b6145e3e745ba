#include "listing_writer.h"

#include <algorithm>
#include <array>

namespace view {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

}  // namespace

ListingEnd WriteListing(ListingSink& sink, std::uint32_t startAddress, std::string_view hexText,
                        std::int32_t byteCount, const std::function<bool()>& afterByte) {
    // Never past the text, whatever the count says.
    const std::int64_t count = std::min<std::int64_t>(byteCount, hexText.size() / 2);
    std::uint32_t lineAddress = startAddress;
    std::array<char, 12> head = {'\r', '\n', '0', '0', '0', '0', '0', '0', '0', '0', ' ', ' '};
    std::array<char, 3> field = {'0', '0', ' '};
    for (std::int64_t i = 0; i < count; ++i) {
        if (i % 16 == 0) {
            for (int digit = 0; digit < 8; ++digit) {
                head[2 + digit] = kDigits[(lineAddress >> (28 - 4 * digit)) & 0x0F];
            }
            lineAddress += 16;
            sink.Append(std::string_view(head.data(), head.size()));
        }
        field[0] = hexText[static_cast<std::size_t>(2 * i)];
        field[1] = hexText[static_cast<std::size_t>(2 * i + 1)];
        sink.Append(std::string_view(field.data(), field.size()));
        if (afterByte()) {
            return ListingEnd::Cancelled;
        }
    }
    if (count > 0) {
        sink.DropOpeningBreak();
    }
    return ListingEnd::Completed;
}

}  // namespace view
