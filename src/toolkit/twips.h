#pragma once

#include <QRect>

namespace toolkit {

// Layouts are given in twips: a twentieth of a point, 15 to a logical pixel at 96 dots per
// inch. Qt scales logical pixels on high-DPI screens itself.
inline constexpr int kTwipsPerPixel = 15;

[[nodiscard]] constexpr int TwipsToPixels(int twips) {
    return twips / kTwipsPerPixel;
}

[[nodiscard]] constexpr QRect TwipsRect(int left, int top, int width, int height) {
    return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

}  // namespace toolkit
