#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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
    // The text as UTF-8 given to `out` a stretch at a time, and kept nowhere here: for a caller
    // that holds it in a form of its own, so that it is held once.
    void WriteUtf8(const std::function<void(std::string_view)>& out) const;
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
