#pragma once

#include <windows.h>

namespace toolkit::win32 {

// The answer to WM_GETOBJECT for the listing view's client area: the system's accessible
// object of a window's client, told to be a text box whose value is the view's text, which it
// reads through WM_GETTEXT. 0 where oleacc cannot be had; it is loaded when first asked for.
[[nodiscard]] LRESULT ListingObject(HWND hwnd, WPARAM flags);

}  // namespace toolkit::win32
