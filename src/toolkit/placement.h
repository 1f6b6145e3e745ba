#pragma once

// Where a tool window goes beside the window it serves: the rule is the same on every back end,
// which supply the rectangles on the screen, frames included.

#include <cstdint>
#include <span>

namespace toolkit {

struct ScreenRect {
    int left;
    int top;
    int width;
    int height;
    [[nodiscard]] int right() const { return left + width; }
    [[nodiscard]] int bottom() const { return top + height; }
    bool operator==(const ScreenRect&) const = default;
};

// The area two rectangles share, in square pixels.
[[nodiscard]] std::int64_t Overlap(const ScreenRect& a, const ScreenRect& b);

// `window` moved to the right of `other`, else to its left, below or above it or into a corner
// of `workArea`, whichever of these, kept inside `workArea`, hides not all of `keepClear` and
// covers least of `keepInView`, then of `keepClear` and then of `other`.
[[nodiscard]] ScreenRect PlaceBeside(const ScreenRect& window, const ScreenRect& other,
                                     std::span<const ScreenRect> keepInView,
                                     const ScreenRect& keepClear, const ScreenRect& workArea);

// Where `window`, given the frame size `width` x `height` where it stands, goes: what grew past
// the right or bottom edge of `workArea` moves left or up into it, but never past its left or
// top edge, nor further out than the window stood before. A shrink stays where it is.
[[nodiscard]] ScreenRect ResizedWithin(const ScreenRect& window, int width, int height,
                                       const ScreenRect& workArea);

}  // namespace toolkit
