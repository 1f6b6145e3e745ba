#pragma once

// What the toolkit's objects are on the Win32 side. Only the Win32 back end and the tests and
// benchmarks that drive it through user32 include this.

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "control.h"
#include "key_hook.h"
#include "layout.h"
#include "window.h"

namespace toolkit {

namespace win32 {

// A GDI font, deleted with its owner.
class OwnedFont {
public:
    OwnedFont() = default;
    explicit OwnedFont(HFONT font) : font_(font) {}
    ~OwnedFont() { Reset(); }
    OwnedFont(const OwnedFont&) = delete;
    OwnedFont& operator=(const OwnedFont&) = delete;
    OwnedFont(OwnedFont&& other) noexcept : font_(other.Release()) {}
    OwnedFont& operator=(OwnedFont&& other) noexcept {
        if (this != &other) {
            Reset();
            font_ = other.Release();
        }
        return *this;
    }
    [[nodiscard]] HFONT get() const { return font_; }
    HFONT Release() {
        HFONT font = font_;
        font_ = nullptr;
        return font;
    }
    void Reset() {
        if (font_ != nullptr) {
            static_cast<void>(::DeleteObject(Release()));
        }
    }

private:
    HFONT font_ = nullptr;
};

[[nodiscard]] std::wstring Wide(std::string_view utf8);
[[nodiscard]] std::string Utf8(std::wstring_view wide);
// The whole text of a window, as UTF-16.
[[nodiscard]] std::wstring TextOf(HWND hwnd);

// Dots per inch of the window, 96 where the system cannot tell.
[[nodiscard]] UINT DpiOf(HWND hwnd);
// Twips to device pixels at `dpi`: 15 twips to a pixel at 96 dots per inch.
[[nodiscard]] int ScaledPixels(int twips, UINT dpi);

// A font by face, size and pitch with the Japanese character set, or the face that stands in
// for it; and the toolkit's default font for controls that have none of their own.
[[nodiscard]] OwnedFont JapaneseFont(const Font& font, UINT dpi);
[[nodiscard]] OwnedFont DefaultFont(UINT dpi);

// The window class of the toolkit's top-level windows.
[[nodiscard]] const wchar_t* WindowClassName();
// The toolkit window whose top-level HWND this is, if it is one.
[[nodiscard]] Window* WindowOf(HWND hwnd);
// Handles keyboard navigation for the toolkit window that `message` goes to, as a dialog box
// would: Tab, and Enter to the control that wants it.
[[nodiscard]] bool IsNavigationMessage(MSG& message);
// Translates and dispatches one message, navigation first.
void Deliver(MSG& message);

// Private messages of the toolkit's top-level windows; WM_USER and above belong to the dialog
// manager (DM_GETDEFID), so these stand above WM_APP.
inline constexpr UINT kQueuedTab = WM_APP + 1;
// A row of a list view (wParam its HWND, lParam the row) activated by Enter or a double-click.
inline constexpr UINT kRowActivated = WM_APP + 2;

// Whether `character` is the access key of a menu on the bar of the top-level window `window`.
[[nodiscard]] bool IsMenuAccessKey(HWND window, wchar_t character);

}  // namespace win32

struct NativeWindow;

// One control's HWND, owned and destroyed by it, and what its window procedure needs.
struct NativeControl {
    NativeControl(NativeWindow& window, const Place& place, const wchar_t* className, DWORD style,
                  DWORD exStyle, std::wstring_view text);
    virtual ~NativeControl();
    NativeControl(const NativeControl&) = delete;
    NativeControl& operator=(const NativeControl&) = delete;

    // Before the control is shown: the listing box takes what it was written while hidden.
    virtual void Showing() {}
    // Scales the control's place and font to the window's dots per inch.
    virtual void ApplyDpi();
    // Puts the control at its place at the window's DPI, its font as it is.
    void ApplyPlace();
    // A notification the control sends its window; true when it was handled, with `result`.
    virtual bool Notified(const NMHDR& header, LRESULT& result);
    // Its row `row` activated (kRowActivated).
    virtual void RowActivated(int) {}
    void SetFont(const Font& font);
    // The font the control is given for `wanted` at the window's DPI.
    [[nodiscard]] virtual win32::OwnedFont MakeFont(const Font& wanted) const;

    NativeWindow& window;
    Place place;
    HWND hwnd = nullptr;
    win32::OwnedFont font;
    bool ownFont = false;
    Font chosenFont{};
    std::vector<std::function<void()>> clicked;
    KeyHook keyHook;
    std::function<void(int)> step;
    // A high surrogate typed as the first half of a character beyond the BMP.
    wchar_t pendingHighSurrogate = 0;
};

struct NativeWindow {
    NativeWindow(Window& owner, std::string_view caption, int clientWidthTwips,
                 int clientHeightTwips, HWND ownerWindow);
    ~NativeWindow();
    NativeWindow(const NativeWindow&) = delete;
    NativeWindow& operator=(const NativeWindow&) = delete;

    void ApplyDpi(UINT newDpi);
    // Sets the frame so that the client area has its size in twips at the window's DPI; with
    // `keepInWorkArea`, a frame that grows moves to stay on its monitor's work area.
    void Resize(bool keepInWorkArea = false);
    // The control whose HWND this is, if it is one of this window's.
    [[nodiscard]] NativeControl* ControlOf(HWND child) const;

    Window& owner;
    HWND hwnd = nullptr;
    UINT dpi = 96;
    int clientWidthTwips;
    int clientHeightTwips;
    win32::OwnedFont defaultFont;
    // The control that has the focus, or gets it when the window is next active.
    HWND focus = nullptr;
    bool busy = false;
    std::function<void()> closeBox;
    std::function<void()> escape;
    int nextId = 100;  // clear of IDOK and IDCANCEL, which the dialog manager sends
    // What the menu bar's commands do, by their ids (taken from nextId as well).
    std::map<UINT, std::function<void()>> menuCommands;
    // What runs before one of the bar's menus opens.
    std::function<void()> menuOpening;
};

namespace win32 {

[[nodiscard]] HWND HwndOf(const Control& control);
[[nodiscard]] HWND HwndOf(const Window& window);

}  // namespace win32

}  // namespace toolkit
