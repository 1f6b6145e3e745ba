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

}  // namespace

std::int64_t Overlap(const ScreenRect& a, const ScreenRect& b) {
    const std::int64_t width = std::min(a.right(), b.right()) - std::max(a.left, b.left);
    const std::int64_t height = std::min(a.bottom(), b.bottom()) - std::max(a.top, b.top);
    return width > 0 && height > 0 ? width * height : 0;
}

ScreenRect PlaceBeside(const ScreenRect& window, const ScreenRect& other,
                       const ScreenRect& keepClear, const ScreenRect& workArea) {
    const std::array<std::pair<int, int>, 4> beside = {{
        {other.right(), other.top},
        {other.left - window.width, other.top},
        {other.left, other.bottom()},
        {other.left, other.top - window.height},
    }};
    ScreenRect best{};
    std::pair<std::int64_t, std::int64_t> bestCover{-1, -1};
    for (const auto& [left, top] : beside) {
        const ScreenRect place{Within(left, window.width, workArea.left, workArea.width),
                               Within(top, window.height, workArea.top, workArea.height),
                               window.width, window.height};
        const std::pair<std::int64_t, std::int64_t> cover{Overlap(place, keepClear),
                                                          Overlap(place, other)};
        if (bestCover.first < 0 || cover < bestCover) {
            best = place;
            bestCover = cover;
        }
    }
    return best;
}

}  // namespace toolkit
