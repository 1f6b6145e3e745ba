#include "listing_copy.h"

#include <optional>

#include "utf8.h"

namespace listing {

const std::string& ListingCopy::Utf8() {
    Keep();
    return utf8_;
}

void ListingCopy::Keep() {
    if (!text_) {
        return;
    }
    utf8_.reserve(Units());
    text_->AppendUtf8(from_, to_, utf8_);
    text_.reset();
}

std::u16string ListingCopy::Utf16() const {
    std::u16string units;
    if (text_) {
        units.reserve(Units());
        text_->AppendTo(from_, to_, units);
        return units;
    }
    units.reserve(utf8_.size());
    for (std::string_view rest(utf8_); !rest.empty();) {
        const std::optional<utf8::Decoded> next = utf8::DecodeFirst(rest);
        const char32_t code = next ? next->character : 0xFFFD;
        if (code >= 0x10000) {
            units += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(code);
        }
        rest.remove_prefix(next ? next->length : 1);
    }
    return units;
}

}  // namespace listing
