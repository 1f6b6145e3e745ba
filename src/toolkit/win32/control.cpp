#include <windows.h>

#include <commctrl.h>

#include "win32/native.h"
#include "win32/subclass.h"
#include "window.h"

namespace toolkit {

namespace {

// What every control does whatever its kind: the hourglass while its window is busy, and
// keeping track of where the focus is in its window.
LRESULT ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR data) {
    auto& control = *reinterpret_cast<NativeControl*>(data);
    switch (message) {
        case WM_SETCURSOR:
            if (control.window.busy && LOWORD(lParam) == HTCLIENT) {
                ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
                return TRUE;
            }
            break;
        case WM_SETFOCUS:
            control.window.focus = hwnd;
            break;
        default:
            break;
    }
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

// Where the focus goes when `hwnd` can no longer hold it: on to the next control in tab
// order, as a Tab press would take it.
[[nodiscard]] HWND NextInTabOrder(const NativeControl& control) {
    const HWND next = ::GetNextDlgTabItem(control.window.hwnd, control.hwnd, FALSE);
    return next != control.hwnd ? next : nullptr;
}

// Runs `change`, which disables or hides the control, and moves the focus on if it had it.
template <class Change>
void GivingUpFocus(NativeControl& control, Change change) {
    const bool hadFocus = ::GetFocus() == control.hwnd;
    const bool wouldHave = control.window.focus == control.hwnd;
    const HWND next = hadFocus || wouldHave ? NextInTabOrder(control) : nullptr;
    change();
    if (hadFocus) {
        static_cast<void>(::SetFocus(next != nullptr ? next : control.window.hwnd));
    } else if (wouldHave) {
        control.window.focus = next;
    }
}

}  // namespace

NativeControl::NativeControl(NativeWindow& window, const Place& place, const wchar_t* className,
                             DWORD style, DWORD exStyle, std::wstring_view text)
    : window(window), place(place) {
    const std::wstring caption(text);
    // Clipped by its siblings, so that a label overlapping a box never paints over it.
    hwnd = ::CreateWindowExW(exStyle, className, caption.c_str(),
                             WS_CHILD | WS_CLIPSIBLINGS | style, 0, 0, 0, 0, window.hwnd,
                             reinterpret_cast<HMENU>(std::intptr_t{window.nextId++}),
                             ::GetModuleHandleW(nullptr), nullptr);
    win32::InstallSubclass<ControlProc>(hwnd, win32::SubclassId::Control,
                                        reinterpret_cast<DWORD_PTR>(this));
    ApplyDpi();
}

NativeControl::~NativeControl() {
    if (window.focus == hwnd) {
        window.focus = nullptr;
    }
    static_cast<void>(::DestroyWindow(hwnd));
}

void NativeControl::ApplyPlace() {
    const UINT dpi = window.dpi;
    static_cast<void>(
        ::SetWindowPos(hwnd, nullptr, win32::ScaledPixels(place.left, dpi),
                       win32::ScaledPixels(place.top, dpi), win32::ScaledPixels(place.width, dpi),
                       win32::ScaledPixels(place.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE));
}

void NativeControl::ApplyDpi() {
    ApplyPlace();
    if (ownFont) {
        SetFont(chosenFont);
    } else {
        ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(window.defaultFont.get()), TRUE);
    }
}

bool NativeControl::Notified(const NMHDR&, LRESULT&) {
    return false;
}

void NativeControl::SetFont(const Font& wanted) {
    ownFont = true;
    chosenFont = wanted;
    win32::OwnedFont created = MakeFont(wanted);
    ::SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(created.get()), TRUE);
    // The font it had is deleted only once the control no longer uses it.
    font = std::move(created);
}

win32::OwnedFont NativeControl::MakeFont(const Font& wanted) const {
    return win32::JapaneseFont(wanted, window.dpi);
}

namespace win32 {

HWND HwndOf(const Control& control) {
    return control.native().hwnd;
}

}  // namespace win32

void NativeControlDeleter::operator()(NativeControl* native) const {
    delete native;
}

void Control::SetVisible(bool visible) {
    if (visible) {
        native_->Showing();
        static_cast<void>(::ShowWindow(native_->hwnd, SW_SHOWNA));
        return;
    }
    GivingUpFocus(*native_, [this] { static_cast<void>(::ShowWindow(native_->hwnd, SW_HIDE)); });
}

bool Control::IsVisible() const {
    return (::GetWindowLongW(native_->hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

void Control::SetEnabled(bool enabled) {
    if (enabled) {
        static_cast<void>(::EnableWindow(native_->hwnd, TRUE));
        return;
    }
    GivingUpFocus(*native_, [this] { static_cast<void>(::EnableWindow(native_->hwnd, FALSE)); });
}

bool Control::IsEnabled() const {
    return ::IsWindowEnabled(native_->hwnd) != FALSE;
}

void Control::SetFont(const Font& font) {
    native_->SetFont(font);
}

void Control::MoveTo(int leftTwips, int topTwips) {
    place_.left = leftTwips;
    place_.top = topTwips;
    native_->place = place_;
    // The DPI is the same: the font made for it stays (making one anew takes a millisecond).
    native_->ApplyPlace();
}

void Control::Resize(int widthTwips, int heightTwips) {
    place_.width = widthTwips;
    place_.height = heightTwips;
    native_->place = place_;
    native_->ApplyDpi();
}

void Control::Focus() {
    NativeWindow& window = native_->window;
    if (::GetActiveWindow() == window.hwnd && ::IsWindowVisible(window.hwnd)) {
        static_cast<void>(::SetFocus(native_->hwnd));
        return;
    }
    window.focus = native_->hwnd;
}

bool Control::HasFocus() const {
    return native_->window.focus == native_->hwnd;
}

void Window::ApplyNativeTabOrder(const std::vector<Control*>& order) {
    // The dialog manager follows the controls' z-order.
    HWND previous = HWND_TOP;
    for (Control* control : order) {
        const HWND hwnd = win32::HwndOf(*control);
        static_cast<void>(
            ::SetWindowPos(hwnd, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
        previous = hwnd;
    }
}

}  // namespace toolkit
