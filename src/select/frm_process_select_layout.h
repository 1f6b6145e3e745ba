#pragma once

// Where the selection window's controls stand, in twips, the order the focus follows them in, and
// the font of its lists.

#include "layout.h"

namespace selection::layout {

inline constexpr int kClientWidth = 5370;
inline constexpr int kClientHeight = 6090;

inline constexpr toolkit::Place lstProcessNameList{"lstProcessNameList", 120, 240, 2055, 5685, 0};
inline constexpr toolkit::Place cmdQuorbel{"cmdQuorbel", 3360, 240, 1815, 615, 1};
inline constexpr toolkit::Place cmdProcessOpen{"cmdProcessOpen", 3360, 1140, 1815, 615, 2};
inline constexpr toolkit::Place lstProcessIdList{"lstProcessIdList", 2160, 240, 1215, 5685, 3};
inline constexpr toolkit::Place cmdEnd{"cmdEnd", 3360, 2040, 1815, 615, 4};

// The buttons have no font of their own: they take the toolkit's default.
inline constexpr toolkit::Font kListFont{"ＭＳ Ｐゴシック", 11.25, toolkit::Pitch::Variable};

}  // namespace selection::layout
