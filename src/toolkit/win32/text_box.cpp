/*
 * Wraps a single-line EDIT control, taking and giving its text as UTF-8. The control itself keeps
 * the text, the font and the limit, so each is asked of it by message when needed.
 */
#include "text_box.h"

#include "twips.h"
#include "win32/key_hook_filter.h"
#include "win32/native.h"

namespace toolkit {

TextBox::TextBox(Window& window, const Place& place, int maxLength, const Font& font)
    : Control(window, place,
              std::make_unique<NativeControl>(window.native(), place, L"EDIT",
                                              WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                                              WS_EX_CLIENTEDGE, L"")) {
    ::SendMessageW(native().hwnd, EM_SETLIMITTEXT, static_cast<WPARAM>(maxLength), 0);
    SetFont(font);
}

// Text already in the box is not cut; 0 asks for the system's largest limit.
void TextBox::SetMaxLength(int maxLength) {
    ::SendMessageW(native().hwnd, EM_SETLIMITTEXT, static_cast<WPARAM>(maxLength), 0);
}

void TextBox::SetText(std::string_view text) {
    // The box refuses what is typed beyond its maximum, and holds no more when set.
    std::wstring wide = win32::Wide(text);
    // Counted in UTF-16 units, as `wide` is, not in bytes of UTF-8.
    const auto limit =
        static_cast<std::size_t>(::SendMessageW(native().hwnd, EM_GETLIMITTEXT, 0, 0));
    if (wide.size() > limit) {
        wide.resize(limit);
    }
    static_cast<void>(::SetWindowTextW(native().hwnd, wide.c_str()));
}

std::string TextBox::Text() const {
    return win32::Utf8(win32::TextOf(native().hwnd));
}

void TextBox::SetKeyHook(KeyHook hook) {
    win32::InstallKeyHook(native(), std::move(hook));
}

double TextBox::CharWidthTwips() const {
    const HWND hwnd = native().hwnd;
    const HDC dc = ::GetDC(hwnd);
    const HGDIOBJ previous =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    SIZE digit{};
    static_cast<void>(::GetTextExtentPoint32W(dc, L"0", 1, &digit));
    // The font belongs to the box, so it leaves the DC before the release.
    static_cast<void>(::SelectObject(dc, previous));
    static_cast<void>(::ReleaseDC(hwnd, dc));
    // A digit 12 pixels wide at 144 DPI counts as 8 pixels at 96, then as twips.
    return digit.cx * 96.0 / native().window.dpi * kTwipsPerPixel;
}

}  // namespace toolkit
