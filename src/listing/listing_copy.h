#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "piece_table.h"

namespace listing {

// What one copy of a stretch of the listing holds: the text as it was when copied, made only
// when a paste first asks for it, so that selecting and copying a long listing costs neither
// time nor memory until then.
class ListingCopy {
public:
    ListingCopy(PieceTable text, std::size_t from, std::size_t to)
        : text_(std::move(text)), from_(from), to_(to) {}

    [[nodiscard]] std::size_t Units() const { return to_ - from_; }
    [[nodiscard]] const std::string& Utf8();
    [[nodiscard]] std::u16string Utf16() const;
    // The text's sources are about to go: what the copy holds is made now.
    void Keep();
    [[nodiscard]] bool Made() const { return !text_.has_value(); }
    [[nodiscard]] bool ReadsDump() const { return text_ && text_->HoldsDump(); }

private:
    std::optional<PieceTable> text_;
    std::size_t from_;
    std::size_t to_;
    std::string utf8_;
};

}  // namespace listing
