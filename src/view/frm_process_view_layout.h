#pragma once

// Where the dump window's controls stand, in twips, the order the focus follows them in, and
// the fonts they use.

#include "layout.h"

namespace view::layout {

inline constexpr int kClientWidth = 10050;
inline constexpr int kClientHeight = 8010;

inline constexpr toolkit::Place lbl00{"lbl00", 480, 260, 975, 255, 9};
inline constexpr toolkit::Place lbl01{"lbl01", 1830, 240, 7455, 375, 5};
inline constexpr toolkit::Place rtxtProcessDump{"rtxtProcessDump", 240, 600, 9495, 5055, 0};
inline constexpr toolkit::Place lbl02{"lbl02", 240, 6000, 7455, 255, 6};
inline constexpr toolkit::Place txtAddress{"txtAddress", 240, 6360, 1400, 375, 1};
inline constexpr toolkit::Place lbl03{"lbl03", 1680, 6360, 3255, 255, 10};
inline constexpr toolkit::Place lbl04{"lbl04", 240, 6960, 5175, 255, 7};
inline constexpr toolkit::Place txtBytes{"txtBytes", 240, 7320, 1400, 375, 2};
inline constexpr toolkit::Place updBytes{"updBytes", 1680, 7320, 240, 375, 8};
inline constexpr toolkit::Place cmdDump{"cmdDump", 7680, 5880, 2175, 615, 3};
inline constexpr toolkit::Place cmdCancel{"cmdCancel", 7680, 6600, 2175, 615, 11};
inline constexpr toolkit::Place cmdEnd{"cmdEnd", 7680, 7320, 2175, 615, 4};

inline constexpr const char* kFixedFace = "ＭＳ ゴシック";
inline constexpr toolkit::Font kAddressHeadFont{kFixedFace, 12, toolkit::Pitch::Fixed};
// The listing and its column header share one fixed-pitch font, so the header stands over the
// byte columns.
inline constexpr toolkit::Font kListingFont{kFixedFace, 14.25, toolkit::Pitch::Fixed};
inline constexpr toolkit::Font kEntryFont{kFixedFace, 11.25, toolkit::Pitch::Fixed};
inline constexpr toolkit::Font kNoteFont{kFixedFace, 9.75, toolkit::Pitch::Fixed};

}  // namespace view::layout
