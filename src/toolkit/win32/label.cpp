#include "label.h"

#include <cmath>

#include "win32/native.h"

namespace toolkit {

namespace {

// Its one line never wraps nor runs out of sight: where the face that stands in is wider than
// the one the label was laid out for (Wine rounds a full-width character of IPAGothic at 13
// pixels up to 14), the font steps down a pixel at a time until the caption fits.
struct LabelControl final : NativeControl {
    LabelControl(NativeWindow& window, const Place& place, std::string_view caption)
        : NativeControl(window, place, L"STATIC",
                        WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_CENTERIMAGE | SS_NOPREFIX, 0,
                        win32::Wide(caption)) {}

    [[nodiscard]] win32::OwnedFont MakeFont(const Font& wanted) const override {
        const std::wstring caption = win32::TextOf(hwnd);
        const int room = win32::ScaledPixels(place.width, window.dpi);
        const auto asked = static_cast<int>(std::lround(wanted.points * window.dpi / 72.0));
        win32::OwnedFont made = win32::JapaneseFont(wanted, window.dpi);
        for (int pixels = asked - 1; pixels >= asked * 3 / 4 && Width(made, caption) > room;
             --pixels) {
            made = win32::JapaneseFont(Font{wanted.face, pixels * 72.0 / window.dpi, wanted.pitch},
                                       window.dpi);
        }
        return made;
    }

    [[nodiscard]] int Width(const win32::OwnedFont& font, const std::wstring& text) const {
        const HDC dc = ::GetDC(hwnd);
        const HGDIOBJ previous = ::SelectObject(dc, font.get());
        SIZE extent{};
        const BOOL measured =
            ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        static_cast<void>(::SelectObject(dc, previous));
        static_cast<void>(::ReleaseDC(hwnd, dc));
        return measured != FALSE ? static_cast<int>(extent.cx) : 0;
    }
};

}  // namespace

// Left and centred from top to bottom on one line, as the captions are laid out to stand.
Label::Label(Window& window, const Place& place, std::string_view caption, const Font& font)
    : Control(window, place, std::make_unique<LabelControl>(window.native(), place, caption)) {
    SetFont(font);
}

void Label::SetCaption(std::string_view caption) {
    static_cast<void>(::SetWindowTextW(native().hwnd, win32::Wide(caption).c_str()));
    // Another caption may need another size to fit.
    if (native().ownFont) {
        native().SetFont(native().chosenFont);
    }
}

std::string Label::Caption() const {
    return win32::Utf8(win32::TextOf(native().hwnd));
}

}  // namespace toolkit
