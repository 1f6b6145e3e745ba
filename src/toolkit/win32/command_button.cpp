/*
 * Wraps a native push button and makes Enter press it. While the button has the focus, the dialog
 * manager first asks with WM_GETDLGCODE who wants a key; ButtonProc claims Enter there, receives
 * it as WM_KEYDOWN and reports a click to the parent.
 */
#include "command_button.h"

#include <windows.h>

#include <commctrl.h>

#include "win32/native.h"
#include "win32/subclass.h"

namespace toolkit {

namespace {

// WM_GETDLGCODE carries the key message being asked about, or null when the question is a general
// one.
[[nodiscard]] bool IsEnterDown(LPARAM message) {
    const auto* pending = reinterpret_cast<const MSG*>(message);
    return pending != nullptr && pending->message == WM_KEYDOWN && pending->wParam == VK_RETURN;
}

// Enter presses the focused button as Space does. The dialog manager would send it to a
// default button instead, and there is none; so the button asks for the key itself.
LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR) {
    switch (message) {
        case WM_GETDLGCODE: {
            const LRESULT code = ::DefSubclassProc(hwnd, message, wParam, lParam);
            // Only Enter is claimed, so Tab and the arrow keys still move the focus.
            return IsEnterDown(lParam) ? code | DLGC_WANTMESSAGE : code;
        }
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                // Sends the parent the notification a mouse click produces, so both take the same
                // route; a disabled button swallows the key.
                if (::IsWindowEnabled(hwnd)) {
                    ::SendMessageW(::GetParent(hwnd), WM_COMMAND,
                                   MAKEWPARAM(::GetDlgCtrlID(hwnd), BN_CLICKED),
                                   reinterpret_cast<LPARAM>(hwnd));
                }
                return 0;
            }
            break;
        default:
            break;
    }
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace

CommandButton::CommandButton(Window& window, const Place& place, std::string_view caption)
    : Control(window, place,
              std::make_unique<NativeControl>(window.native(), place, L"BUTTON",
                                              WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0,
                                              win32::Wide(caption))) {
    win32::InstallSubclass<ButtonProc>(native().hwnd, win32::SubclassId::Button);
}

void CommandButton::SetCaption(std::string_view caption) {
    static_cast<void>(::SetWindowTextW(native().hwnd, win32::Wide(caption).c_str()));
}

std::string CommandButton::Caption() const {
    return win32::Utf8(win32::TextOf(native().hwnd));
}

void CommandButton::OnClick(std::function<void()> handler) {
    // Handlers add up: a second call keeps the first one's handler.
    native().clicked.push_back(std::move(handler));
}

}  // namespace toolkit
