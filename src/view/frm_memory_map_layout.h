#pragma once

// Where the memory map's controls stand, in twips, and the widths of its columns.

#include "layout.h"

namespace view::memory_map_layout {

inline constexpr int kClientWidth = 12600;
inline constexpr int kClientHeight = 7200;

inline constexpr toolkit::Place lvwRegions{"lvwRegions", 120, 120, 12360, 6240, 0};
inline constexpr toolkit::Place cmdRefresh{"cmdRefresh", 10680, 6480, 1800, 615, 1};

// Twelve digits of the listing's face at this size, with room either side.
inline constexpr int kAddressColumn = 1800;
inline constexpr int kSizeColumn = 1500;
inline constexpr int kProtectionColumn = 900;
inline constexpr int kKindColumn = 1650;
inline constexpr int kNameColumn = 4400;

inline constexpr toolkit::Font kRowFont{"ＭＳ ゴシック", 9.75, toolkit::Pitch::Fixed};

}  // namespace view::memory_map_layout
