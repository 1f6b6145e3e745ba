#include "placement.h"

#include <algorithm>
#include <array>
#include <utility>

namespace toolkit {

namespace {

// As far into the work area as it goes; a window larger than the area keeps its top left
// corner in it, where its caption is.
[[nodiscard]] int Within(int at, int size, int areaStart, int areaSize) {
    return std::max(areaStart, std::min(at, areaStart + areaSize - size));
}

// Where a window that grows from `size` to `grown` along one axis starts: its far edge back at
// the area's, or where it stood if that was further out.
[[nodiscard]] int GrownStart(int at, int size, int grown, int areaStart, int areaSize) {
    if (grown <= size) {
        return at;
    }
    const int end = std::max(areaStart + areaSize, at + size);
    return std::min(at, std::max(areaStart, end - grown));
}

}  // namespace

std::int64_t Overlap(const ScreenRect& a, const ScreenRect& b) {
    const std::int64_t width = std::min(a.right(), b.right()) - std::max(a.left, b.left);
    const std::int64_t height = std::min(a.bottom(), b.bottom()) - std::max(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

ScreenRect PlaceBeside(const ScreenRect& window, const ScreenRect& other,
                       std::span<const ScreenRect> keepInView, const ScreenRect& keepClear,
                       const ScreenRect& workArea) {
    // Where no side has room, a corner of the screen may leave more of `keepInView` in sight.
    const std::array<std::pair<int, int>, 8> places = {{
        {other.right(), other.top},
        {other.left - window.width, other.top},
        {other.left, other.bottom()},
        {other.left, other.top - window.height},
        {workArea.right() - window.width, workArea.top},
        {workArea.left, workArea.top},
        {workArea.right() - window.width, workArea.bottom() - window.height},
        {workArea.left, workArea.bottom() - window.height},
    }};
    ScreenRect best{};
    std::array<std::int64_t, 4> bestCover{-1, -1, -1, -1};
    for (const auto& [left, top] : places) {
        const ScreenRect place{Within(left, window.width, workArea.left, workArea.width),
                               Within(top, window.height, workArea.top, workArea.height),
                               window.width, window.height};
        std::int64_t inView = 0;
        for (const ScreenRect& kept : keepInView) {
            inView += Overlap(place, kept);
        }
        const std::int64_t clear = Overlap(place, keepClear);
        const std::array<std::int64_t, 4> cover{clear == Overlap(keepClear, keepClear) ? 1 : 0,
                                                inView, clear, Overlap(place, other)};
        if (bestCover[0] < 0 || cover < bestCover) {
            best = place;
            bestCover = cover;
        }
    }
    return best;
}

ScreenRect ResizedWithin(const ScreenRect& window, int width, int height,
                         const ScreenRect& workArea) {
    return {GrownStart(window.left, window.width, width, workArea.left, workArea.width),
            GrownStart(window.top, window.height, height, workArea.top, workArea.height), width,
            height};
}

}  // namespace toolkit
