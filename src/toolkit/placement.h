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

}  // namespace toolkit
