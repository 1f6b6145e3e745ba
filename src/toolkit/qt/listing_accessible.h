#pragma once

namespace toolkit::qt {

// Lets assistive technology read the listing box as a multi-line text box: its text by lines,
// words and characters, its caret and selection, and where each character is drawn.
void InstallListingAccessibility();

}  // namespace toolkit::qt
