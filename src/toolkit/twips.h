#pragma once

namespace toolkit {

// Layouts are given in twips: a twentieth of a point, 15 to a logical pixel at 96 dots per
// inch. Each back end scales logical pixels to the screen's own.
inline constexpr int kTwipsPerPixel = 15;

[[nodiscard]] constexpr int TwipsToPixels(int twips) {
    return twips / kTwipsPerPixel;
}

}  // namespace toolkit
