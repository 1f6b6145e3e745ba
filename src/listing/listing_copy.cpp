#include "listing_copy.h"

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
    utf8::ToUtf16(utf8_, [&units](char16_t unit) { units += unit; });
    return units;
}

}  // namespace listing
