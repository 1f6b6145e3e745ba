#include "up_down.h"

#include <windows.h>

#include <commctrl.h>

#include "text_box.h"
#include "win32/native.h"
#include "win32/subclass.h"

namespace toolkit {

namespace {

// With the focus, the arrow keys step as the arrows do.
LRESULT ArrowKeysProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR data) {
    auto& control = *reinterpret_cast<NativeControl*>(data);
    switch (message) {
        case WM_GETDLGCODE:
            return ::DefSubclassProc(hwnd, message, wParam, lParam) | DLGC_WANTARROWS;
        case WM_KEYDOWN:
            if ((wParam == VK_UP || wParam == VK_DOWN) && control.step) {
                control.step(wParam == VK_UP ? 1 : -1);
                return 0;
            }
            break;
        default:
            break;
    }
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace

// The spinner's own position stays in the middle of a range of three, so that either arrow
// always asks (UDN_DELTAPOS) and the step is taken from the box, within the range given.
UpDown::UpDown(Window& window, const Place& place, TextBox& buddy, Range range)
    : Control(window, place,
              std::make_unique<NativeControl>(window.native(), place, UPDOWN_CLASSW,
                                              WS_VISIBLE | WS_TABSTOP, 0, L"")),
      buddy_(buddy),
      range_(range) {
    const HWND arrows = native().hwnd;
    native().step = [this](int direction) { Step(direction); };
    ::SendMessageW(arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(win32::HwndOf(buddy)), 0);
    ::SendMessageW(arrows, UDM_SETRANGE32, 0, 2);
    ::SendMessageW(arrows, UDM_SETPOS32, 0, 1);
    win32::InstallSubclass<ArrowKeysProc>(arrows, win32::SubclassId::UpDown,
                                          reinterpret_cast<DWORD_PTR>(&native()));
}

}  // namespace toolkit
