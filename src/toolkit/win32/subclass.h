#pragma once

// The subclasses the toolkit puts on the system's controls, to change what they do with some
// messages.

#include <windows.h>

#include <commctrl.h>

namespace toolkit::win32 {

// One id for each kind, so that two kinds on one control never take each other's place.
enum class SubclassId : UINT_PTR { Control = 1, Button, KeyHook, UpDown, Listing, List };

// Sees the control's messages first; passes on what it leaves with DefSubclassProc.
using SubclassHandler = LRESULT (*)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                    DWORD_PTR data);

template <SubclassHandler Handler>
LRESULT CALLBACK Subclassed(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                            DWORD_PTR data) {
    // The system asks for a subclass to be gone before the window is.
    if (message == WM_NCDESTROY) {
        static_cast<void>(::RemoveWindowSubclass(hwnd, &Subclassed<Handler>, id));
    }
    return Handler(hwnd, message, wParam, lParam, data);
}

template <SubclassHandler Handler>
void InstallSubclass(HWND hwnd, SubclassId id, DWORD_PTR data = 0) {
    static_cast<void>(
        ::SetWindowSubclass(hwnd, &Subclassed<Handler>, static_cast<UINT_PTR>(id), data));
}

}  // namespace toolkit::win32
