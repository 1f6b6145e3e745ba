#include "rich_text_box.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "key_hook_filter.h"
#include "native.h"

namespace toolkit {

namespace win32 {

namespace {

constexpr UINT_PTR kListingSubclass = 5;
constexpr DWORD kListingStyle = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE |
                                ES_AUTOVSCROLL | ES_AUTOHSCROLL;

// A multi-line edit box in a window with a dialog manager moves the focus on Tab and closes
// the window on Escape itself; here Tab goes to the dialog manager, Escape does nothing, and a
// Tab into the listing does not select all of it.
LRESULT CALLBACK ListingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                             DWORD_PTR) {
    switch (message) {
        case WM_GETDLGCODE: {
            LRESULT code = ::DefSubclassProc(hwnd, message, wParam, lParam) & ~DLGC_HASSETSEL;
            const auto* pending = reinterpret_cast<const MSG*>(lParam);
            if (pending != nullptr && pending->message == WM_KEYDOWN &&
                (pending->wParam == VK_TAB || pending->wParam == VK_ESCAPE)) {
                code &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB);
            }
            return code;
        }
        case WM_NCDESTROY:
            static_cast<void>(::RemoveWindowSubclass(hwnd, ListingProc, kListingSubclass));
            break;
        default:
            break;
    }
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

// The listing box. What is written while it is hidden is gathered and goes into the edit box
// whole, in one WM_SETTEXT, when it is shown: the edit box lays every line out anew on each
// change, so a listing put in piece by piece would cost that once per piece.
struct Listing final : NativeControl {
    Listing(NativeWindow& window, const Place& place)
        : NativeControl(window, place, L"EDIT", kListingStyle, WS_EX_CLIENTEDGE, L"") {
        // The limit is only on typing; the listing itself is set whole.
        ::SendMessageW(hwnd, EM_SETLIMITTEXT, 0, 0);
        static_cast<void>(::SetWindowSubclass(hwnd, ListingProc, kListingSubclass, 0));
    }

    void SetText(std::string_view text) {
        gathered.clear();
        static_cast<void>(::SetWindowTextW(hwnd, Wide(text).c_str()));
    }
    [[nodiscard]] std::string Text() const { return Utf8(TextOf(hwnd)) + gathered; }
    void Clear() {
        gathered.clear();
        gathered.shrink_to_fit();
        static_cast<void>(::SetWindowTextW(hwnd, L""));
    }
    void Append(std::string_view text) {
        gathered += text;
        if (::IsWindowVisible(hwnd)) {
            Flush();
        }
    }
    void DropOpeningBreak() {
        if (EditLength() == 0) {
            if (gathered.starts_with("\r\n")) {
                gathered.erase(0, 2);
            }
            return;
        }
        Flush();
        const auto firstLine = ::SendMessageW(hwnd, EM_LINELENGTH, 0, 0);
        if (firstLine == 0 && ::SendMessageW(hwnd, EM_GETLINECOUNT, 0, 0) > 1) {
            ::SendMessageW(hwnd, EM_SETSEL, 0, 2);
            ::SendMessageW(hwnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L""));
        }
    }
    [[nodiscard]] int LineCount() const {
        // What is gathered goes on from the edit box's last line.
        const auto lines = static_cast<int>(::SendMessageW(hwnd, EM_GETLINECOUNT, 0, 0));
        return lines + static_cast<int>(std::count(gathered.begin(), gathered.end(), '\n'));
    }
    void Showing() override { Flush(); }

    // Moves what is gathered into the edit box: all of it at once into an empty box, else at
    // the end of its text.
    void Flush() {
        if (gathered.empty()) {
            return;
        }
        const std::wstring text = Wide(gathered);
        gathered.clear();
        gathered.shrink_to_fit();
        const int length = EditLength();
        if (length == 0) {
            static_cast<void>(::SetWindowTextW(hwnd, text.c_str()));
            return;
        }
        ::SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(length), length);
        ::SendMessageW(hwnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    }
    [[nodiscard]] int EditLength() const {
        return static_cast<int>(::SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
    }

    void ApplyDpi() override {
        NativeControl::ApplyDpi();
        ApplyTextStart();
    }

    // A new font resets the edit box's margins, so this comes after it.
    void ApplyTextStart() {
        // The edit box's margin counts from inside its border.
        RECT frame{};
        POINT client{};
        static_cast<void>(::GetWindowRect(hwnd, &frame));
        static_cast<void>(::ClientToScreen(hwnd, &client));
        const auto start = static_cast<int>(std::lround(textStart * window.dpi / 96.0));
        const int margin = std::max(0, start - static_cast<int>(client.x - frame.left));
        ::SendMessageW(hwnd, EM_SETMARGINS, EC_LEFTMARGIN, MAKELPARAM(margin, 0));
    }

    std::string gathered;
    double textStart = 0;
};

Listing& ListingOf(const Control& control) {
    return static_cast<Listing&>(control.native());
}

}  // namespace

}  // namespace win32

RichTextBox::RichTextBox(Window& window, const Place& place, const Font& font)
    : Control(window, place, std::make_unique<win32::Listing>(window.native(), place)) {
    SetFont(font);
}

void RichTextBox::SetText(std::string_view text) {
    win32::ListingOf(*this).SetText(text);
}

std::string RichTextBox::Text() const {
    return win32::ListingOf(*this).Text();
}

void RichTextBox::SetKeyHook(KeyHook hook) {
    win32::InstallKeyHook(native(), std::move(hook));
}

void RichTextBox::Clear() {
    win32::ListingOf(*this).Clear();
}

void RichTextBox::Append(std::string_view text) {
    win32::ListingOf(*this).Append(text);
}

void RichTextBox::DropOpeningBreak() {
    win32::ListingOf(*this).DropOpeningBreak();
}

int RichTextBox::LineCount() const {
    return win32::ListingOf(*this).LineCount();
}

void RichTextBox::SetTextStart(double pixels) {
    win32::ListingOf(*this).textStart = pixels;
    win32::ListingOf(*this).ApplyTextStart();
}

double RichTextBox::CharWidthPixels() const {
    const win32::Listing& listing = win32::ListingOf(*this);
    const HDC dc = ::GetDC(listing.hwnd);
    const HGDIOBJ previous = ::SelectObject(dc, listing.font.get());
    SIZE digit{};
    static_cast<void>(::GetTextExtentPoint32W(dc, L"0", 1, &digit));
    static_cast<void>(::SelectObject(dc, previous));
    static_cast<void>(::ReleaseDC(listing.hwnd, dc));
    return digit.cx * 96.0 / listing.window.dpi;
}

std::uint64_t RichTextBox::PeakMemoryPerDumpedByte() {
    return 96;
}

}  // namespace toolkit
