/*
 * Holds a copied range either as a piece table still to be read or as finished UTF-8. Keep moves
 * it from the first form to the second once and for all; the readers serve both.
 */
#include "listing_copy.h"

#include <algorithm>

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

// The view given to `out` holds only during the call, as the next stretch reuses the buffer.
void ListingCopy::WriteUtf8(const std::function<void(std::string_view)>& out) const {
    if (!text_) {
        out(utf8_);
        return;
    }
    constexpr std::size_t kStretch = std::size_t{1} << 16;
    std::string stretch;
    for (std::size_t from = from_; from < to_;) {
        std::size_t to = std::min(to_, from + kStretch);
        // A pair is written whole, never split between two stretches.
        if (const char16_t last = text_->At(to - 1); to < to_ && last >= 0xD800 && last <= 0xDBFF) {
            ++to;
        }
        stretch.clear();
        text_->AppendUtf8(from, to, stretch);
        out(stretch);
        from = to;
    }
}

std::u16string ListingCopy::Utf16() const {
    std::u16string units;
    if (text_) {
        units.reserve(Units());
        text_->AppendTo(from_, to_, units);
        return units;
    }
    // Enough room: no character takes more UTF-16 units than UTF-8 bytes.
    units.reserve(utf8_.size());
    utf8::ToUtf16(utf8_, [&units](char16_t unit) { units += unit; });
    return units;
}

}  // namespace listing
