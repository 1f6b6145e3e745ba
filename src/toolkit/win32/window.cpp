/*
 * Backs each Window with a system window: creates it, routes its messages to handlers and
 * controls, and fits its frame around a client area given in twips. The NativeWindow pointer
 * travels through the create parameters into the window's user data, where WindowProc finds it
 * until WM_NCDESTROY clears it. Notifications find their control by its HWND in the owner's list.
 * Since the size is kept in twips, a new DPI or a new client size both end in Resize, which works
 * the frame out afresh.
 */
#include <windows.h>

#include <commctrl.h>

#include <utility>
#include <vector>

#include "placement.h"
#include "twips.h"
#include "win32/native.h"
#include "win32/system.h"
#include "window.h"

namespace toolkit {

namespace win32 {

namespace {

// Its background is never painted over its controls: a control moved onto ground the window
// has still to paint would otherwise lose what it drew there.
constexpr DWORD kWindowStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;

// Null before WM_NCCREATE has stored the pointer and again after WM_NCDESTROY.
[[nodiscard]] NativeWindow* NativeOf(HWND hwnd) {
    return reinterpret_cast<NativeWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

BOOL CALLBACK NoteShown(HWND hwnd, LPARAM shown) {
    // Windows of other classes on this thread, such as those of an input method, do not count;
    // they would keep the program from ending.
    if (WindowOf(hwnd) != nullptr && ::IsWindowVisible(hwnd)) {
        *reinterpret_cast<bool*>(shown) = true;
        // One is enough, so the enumeration stops.
        return FALSE;
    }
    return TRUE;
}

[[nodiscard]] bool AnyWindowShown() {
    bool shown = false;
    static_cast<void>(
        ::EnumThreadWindows(::GetCurrentThreadId(), NoteShown, reinterpret_cast<LPARAM>(&shown)));
    return shown;
}

// Gives `next` the focus as a Tab press does: a box that selects on Tab has its text selected.
void TabInto(HWND next) {
    if ((::SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0) {
        ::SendMessageW(next, EM_SETSEL, 0, -1);
    }
    static_cast<void>(::SetFocus(next));
}

// Where the window stands on the screen, frame and all.
[[nodiscard]] ScreenRect ScreenPlaceOf(HWND hwnd) {
    RECT frame{};
    static_cast<void>(::GetWindowRect(hwnd, &frame));
    return {frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top};
}

// With `keepInWorkArea` a frame that grows is moved in the same step as far as it needs to stay
// on its monitor's work area, so that it is never drawn past the edge.
void SetFrameSize(HWND hwnd, int width, int height, bool keepInWorkArea) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    // Without the monitor's data the frame keeps its corner and only its size changes.
    if (!keepInWorkArea ||
        !::GetMonitorInfoW(::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor)) {
        static_cast<void>(::SetWindowPos(hwnd, nullptr, 0, 0, width, height,
                                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE));
        return;
    }
    const RECT& work = monitor.rcWork;
    const ScreenRect place =
        ResizedWithin(ScreenPlaceOf(hwnd), width, height,
                      {work.left, work.top, work.right - work.left, work.bottom - work.top});
    static_cast<void>(::SetWindowPos(hwnd, nullptr, place.left, place.top, width, height,
                                     SWP_NOZORDER | SWP_NOACTIVATE));
}

// The system sends WM_SETCURSOR when the mouse moves, so a pointer at rest would keep its old
// shape after the busy state changes. This sends the message by hand to whatever lies under the
// pointer, with the hit code that window itself reports, and leaves a pointer over other windows
// alone.
void RefreshPointer(HWND window) {
    POINT at{};
    if (!::GetCursorPos(&at)) {
        return;
    }
    const HWND under = ::WindowFromPoint(at);
    if (under == nullptr || (under != window && !::IsChild(window, under))) {
        return;
    }
    const auto hit = ::SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y));
    ::SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                   MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        // Sent while CreateWindowExW is still running, so the handle is stored here for the
        // messages that arrive before that call returns.
        auto* created = static_cast<NativeWindow*>(
            reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        created->hwnd = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    NativeWindow* window = NativeOf(hwnd);
    // WM_GETMINMAXINFO comes even before WM_NCCREATE, when there is no NativeWindow to ask.
    if (window == nullptr) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    switch (message) {
        case WM_COMMAND:
            // BN_CLICKED is 0 as well, so lParam tells the two apart: a control's click carries
            // its HWND there, a menu item has none.
            if (HIWORD(wParam) == 0 && lParam == 0) {
                // The dialog manager's IDCANCEL: Esc that no control took.
                if (LOWORD(wParam) == IDCANCEL && window->escape) {
                    // Run from a copy, so that a handler that calls OnEscape does not destroy
                    // itself while it runs.
                    const auto handler = window->escape;
                    handler();
                    return 0;
                }
                // A menu command; the dialog manager's IDOK and IDCANCEL name none.
                const auto command = window->menuCommands.find(LOWORD(wParam));
                if (command != window->menuCommands.end()) {
                    // A copy here too, as the handler may change the entries of the map.
                    const auto handler = command->second;
                    handler();
                }
                return 0;
            }
            if (HIWORD(wParam) == BN_CLICKED && lParam != 0) {
                if (NativeControl* control = window->ControlOf(reinterpret_cast<HWND>(lParam))) {
                    // A handler may add handlers; those run from the next click on.
                    const auto handlers = control->clicked;
                    for (const auto& handler : handlers) {
                        handler();
                    }
                }
            }
            return 0;
        case WM_NOTIFY: {
            const auto* header = reinterpret_cast<const NMHDR*>(lParam);
            if (header->code == UDN_DELTAPOS) {
                NativeControl* control = window->ControlOf(header->hwndFrom);
                if (control != nullptr && control->step) {
                    // Just the sign counts: iDelta grows while an arrow is held down, yet each
                    // notification makes one step.
                    control->step(reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta > 0 ? 1 : -1);
                }
                // The spinner's own position never moves: the step is taken from the box.
                return TRUE;
            }
            if (NativeControl* control = window->ControlOf(header->hwndFrom)) {
                LRESULT result = 0;
                // `result` goes back to the control only when Notified took the notification;
                // otherwise the default procedure answers.
                if (control->Notified(*header, result)) {
                    return result;
                }
            }
            break;
        }
        case WM_INITMENUPOPUP:
            // HIWORD: the window menu, which is the system's.
            if (HIWORD(lParam) == 0 && window->menuOpening) {
                const auto handler = window->menuOpening;
                handler();
                return 0;
            }
            break;
        case kRowActivated:
            // Looked up by HWND, so a message for a control no longer in the owner's list does
            // nothing.
            if (NativeControl* control = window->ControlOf(reinterpret_cast<HWND>(wParam))) {
                control->RowActivated(static_cast<int>(lParam));
            }
            return 0;
        case WM_SETCURSOR:
            // A control's default handling of this message asks its parent first, so TRUE here
            // gives the hourglass to the controls too. HTCLIENT leaves the frame its own pointers.
            if (window->busy && LOWORD(lParam) == HTCLIENT) {
                ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
                return TRUE;
            }
            break;
        case WM_ACTIVATE:
            // A window without a dialog manager leaves the focus on itself when activated. The
            // control's own style counts, not whether it is on screen: a window still hidden,
            // active again once a message box of its load handler closed, keeps the focus there.
            if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0 && window->focus != nullptr &&
                ::IsWindowEnabled(window->focus) &&
                (::GetWindowLongW(window->focus, GWL_STYLE) & WS_VISIBLE) != 0) {
                static_cast<void>(::SetFocus(window->focus));
                // The default procedure must not follow: it would give the focus to the window
                // itself and take it from the control again.
                return 0;
            }
            break;
        case WM_SETFOCUS:
            // The window itself has the focus now, so no control is left to restore at the next
            // activation.
            window->focus = nullptr;
            break;
        case kQueuedTab: {
            const HWND from = reinterpret_cast<HWND>(wParam);
            const HWND next = ::GetNextDlgTabItem(hwnd, from, FALSE);
            // The search comes round to `from` again when no other control can take the focus.
            if (next != nullptr && next != from) {
                if (::GetActiveWindow() == hwnd) {
                    TabInto(next);
                } else {
                    // An inactive window must not pull the focus to itself; WM_ACTIVATE gives it
                    // to this control later.
                    window->focus = next;
                }
            }
            return 0;
        }
        case WM_CLOSE:
            if (window->closeBox) {
                window->closeBox();
            } else {
                // Hidden rather than destroyed, so it can be shown again. This has to come before
                // the check below, which would otherwise find this very window still shown.
                static_cast<void>(::ShowWindow(hwnd, SW_HIDE));
                if (!AnyWindowShown()) {
                    ::PostQuitMessage(0);
                }
            }
            return 0;
        case WM_DPICHANGED: {
            // The size comes from the twips at the new DPI, so only the position is taken from the
            // suggested rectangle.
            window->ApplyDpi(HIWORD(wParam));
            // Where the system suggests, so that the window does not bounce between monitors.
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            static_cast<void>(::SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, 0, 0,
                                             SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
            return 0;
        }
        case WM_NCDESTROY:
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            break;
        default:
            break;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

// Registers the class on first use and keeps the atom, by which windows are both created and
// recognised.
[[nodiscard]] ATOM WindowClass() {
    static const ATOM atom = [] {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        // The program's own icon, resource 1, where it has one.
        HICON icon = ::LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(1));
        windowClass.hIcon = icon != nullptr ? icon : ::LoadIconW(nullptr, IDI_APPLICATION);
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        // Colour indexes are passed one higher, as 0 would mean no brush.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        windowClass.lpszClassName = WindowClassName();
        return ::RegisterClassExW(&windowClass);
    }();
    return atom;
}

}  // namespace

const wchar_t* WindowClassName() {
    return L"NozokiWindow";
}

Window* WindowOf(HWND hwnd) {
    // The class is checked before the user data is read: a window of another class may keep
    // anything there, and it would be taken for a NativeWindow.
    if (hwnd == nullptr || ::GetClassWord(hwnd, GCW_ATOM) != WindowClass()) {
        return nullptr;
    }
    NativeWindow* window = NativeOf(hwnd);
    return window != nullptr ? &window->owner : nullptr;
}

// Gives 96 where the system lacks the function, and where it answers 0 for a handle that is not
// valid.
UINT DpiOf(HWND hwnd) {
    using ForWindow = UINT(WINAPI*)(HWND);
    const auto forWindow = SystemFunction<ForWindow>(L"user32.dll", "GetDpiForWindow");
    const UINT dpi = forWindow != nullptr ? forWindow(hwnd) : 0;
    return dpi != 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

// Goes through whole pixels at 96 DPI, then scales and rounds to the nearest: 21 pixels at 144 DPI
// are 31.5 and become 32.
int ScaledPixels(int twips, UINT dpi) {
    return ::MulDiv(TwipsToPixels(twips), static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

HWND HwndOf(const Window& window) {
    return window.native().hwnd;
}

}  // namespace win32

NativeWindow::NativeWindow(Window& owner, std::string_view caption, int clientWidthTwips,
                           int clientHeightTwips, HWND ownerWindow)
    : owner(owner), clientWidthTwips(clientWidthTwips), clientHeightTwips(clientHeightTwips) {
    const std::wstring title = win32::Wide(caption);
    // The returned handle can be dropped because WM_NCCREATE has already stored it. The window
    // starts with no size, since its DPI is known only once the system has placed it on a monitor.
    static_cast<void>(
        ::CreateWindowExW(0, reinterpret_cast<const wchar_t*>(std::uintptr_t{win32::WindowClass()}),
                          title.c_str(), win32::kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                          ownerWindow, nullptr, ::GetModuleHandleW(nullptr), this));
    // The window has no controls yet, and its owner is still being made.
    dpi = win32::DpiOf(hwnd);
    // Done step by step instead of through ApplyDpi, which would walk the owner's controls before
    // that list is constructed.
    Resize();
    defaultFont = win32::DefaultFont(dpi);
}

NativeWindow::~NativeWindow() {
    static_cast<void>(::DestroyWindow(hwnd));
}

void NativeWindow::Resize(bool keepInWorkArea) {
    using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    RECT frame{0, 0, win32::ScaledPixels(clientWidthTwips, dpi),
               win32::ScaledPixels(clientHeightTwips, dpi)};
    const auto adjust =
        win32::SystemFunction<AdjustForDpi>(L"user32.dll", "AdjustWindowRectExForDpi");
    // Read before the adjustment below turns `frame` from the client area into the whole window.
    const int height = frame.bottom;
    const BOOL menu = ::GetMenu(hwnd) != nullptr;
    // The fallback knows no DPI of a single window and reckons with the system's metrics.
    static_cast<void>(adjust != nullptr
                          ? adjust(&frame, win32::kWindowStyle, menu, 0, dpi)
                          : ::AdjustWindowRectEx(&frame, win32::kWindowStyle, menu, 0));
    const int width = frame.right - frame.left;
    win32::SetFrameSize(hwnd, width, frame.bottom - frame.top, keepInWorkArea);
    // A menu bar that wraps onto a second line takes that line from the client area.
    RECT client{};
    // The adjustment reckons with a menu bar of one line, so the real client area is measured once
    // the frame has its size.
    if (menu && ::GetClientRect(hwnd, &client) && client.bottom != height) {
        // Adds what is missing: with 400 pixels wanted and 380 found, the frame grows by 20.
        win32::SetFrameSize(hwnd, width, frame.bottom - frame.top + height - client.bottom,
                            keepInWorkArea);
    }
}

void NativeWindow::ApplyDpi(UINT newDpi) {
    // Comes first, as Resize and the new font both read it; the controls follow last, when the new
    // default font is in place.
    dpi = newDpi;
    Resize();
    // The old default font goes only once no control uses it any more.
    const win32::OwnedFont old = std::exchange(defaultFont, win32::DefaultFont(dpi));
    for (Control* control : owner.controls()) {
        control->native().ApplyDpi();
    }
}

// Null for a handle that is none of this window's controls, which the callers must check.
NativeControl* NativeWindow::ControlOf(HWND child) const {
    for (Control* control : owner.controls()) {
        if (control->native().hwnd == child) {
            return &control->native();
        }
    }
    return nullptr;
}

Window::Window(std::string_view caption, int clientWidthTwips, int clientHeightTwips,
               const Window* owner)
    : native_(std::make_unique<NativeWindow>(*this, caption, clientWidthTwips, clientHeightTwips,
                                             owner != nullptr ? owner->native_->hwnd : nullptr)) {}

// Defined here because deleting the NativeWindow needs its complete type, which the header only
// declares.
Window::~Window() = default;

void Window::ShowNative() {
    // Visible controls are told first, so what they do in Showing is done before the window
    // appears.
    for (Control* control : controls_) {
        if (control->IsVisible()) {
            control->native().Showing();
        }
    }
    static_cast<void>(::ShowWindow(native_->hwnd, SW_SHOW));
    static_cast<void>(::SetForegroundWindow(native_->hwnd));
}

void Window::Activate() {
    static_cast<void>(::SetForegroundWindow(native_->hwnd));
    // The system may refuse the foreground while another program has it; this still makes the
    // window the active one of its thread.
    static_cast<void>(::SetActiveWindow(native_->hwnd));
}

void Window::SetClientSize(int widthTwips, int heightTwips) {
    // Stored before Resize reads them; a later change of DPI starts from them too.
    native_->clientWidthTwips = widthTwips;
    native_->clientHeightTwips = heightTwips;
    // A minimized window stands where the system keeps icons, not on the work area.
    const HWND hwnd = native_->hwnd;
    // A hidden window likewise changes its size without being moved.
    native_->Resize(::IsWindowVisible(hwnd) != FALSE && ::IsIconic(hwnd) == FALSE);
}

void Window::PlaceBeside(const Window& other, std::span<const Control* const> keepInView,
                         const Control& keepClear) {
    const HWND beside = other.native_->hwnd;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!::GetMonitorInfoW(::MonitorFromWindow(beside, MONITOR_DEFAULTTONEAREST), &monitor)) {
        // Without the monitor's work area the window stays where it is.
        return;
    }
    // A RECT holds edges and a ScreenRect sizes: a work area from 40 down to 1080 is 1040 high.
    const RECT& work = monitor.rcWork;
    std::vector<ScreenRect> inView;
    for (const Control* control : keepInView) {
        inView.push_back(win32::ScreenPlaceOf(win32::HwndOf(*control)));
    }
    const ScreenRect place =
        toolkit::PlaceBeside(win32::ScreenPlaceOf(native_->hwnd), win32::ScreenPlaceOf(beside),
                             inView, win32::ScreenPlaceOf(win32::HwndOf(keepClear)),
                             {work.left, work.top, work.right - work.left, work.bottom - work.top});
    static_cast<void>(::SetWindowPos(native_->hwnd, nullptr, place.left, place.top, 0, 0,
                                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
}

// Compares places alone, so a hidden window, or one behind the control, counts as well.
bool Window::Covers(const Control& control) const {
    return Overlap(win32::ScreenPlaceOf(native_->hwnd),
                   win32::ScreenPlaceOf(win32::HwndOf(control))) > 0;
}

void Window::Hide() {
    static_cast<void>(::ShowWindow(native_->hwnd, SW_HIDE));
}

// Also true while the window is minimized or fully covered by others.
bool Window::IsVisible() const {
    return ::IsWindowVisible(native_->hwnd) != FALSE;
}

std::string Window::Caption() const {
    return win32::Utf8(win32::TextOf(native_->hwnd));
}

void Window::OnCloseBox(std::function<void()> handler) {
    native_->closeBox = std::move(handler);
}

void Window::OnEscape(std::function<void()> handler) {
    native_->escape = std::move(handler);
}

void Window::ApplyBusyPointer(bool busy) {
    // Set before the refresh, whose WM_SETCURSOR reads it.
    native_->busy = busy;
    win32::RefreshPointer(native_->hwnd);
}

}  // namespace toolkit
