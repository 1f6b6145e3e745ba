#include "label.h"

#include "win32/native.h"

namespace toolkit {

// Left and centred from top to bottom on one line, as the captions are laid out to stand.
Label::Label(Window& window, const Place& place, std::string_view caption, const Font& font)
    : Control(window, place,
              std::make_unique<NativeControl>(
                  window.native(), place, L"STATIC",
                  WS_VISIBLE | SS_LEFTNOWORDWRAP | SS_CENTERIMAGE | SS_NOPREFIX, 0,
                  win32::Wide(caption))) {
    SetFont(font);
}

void Label::SetCaption(std::string_view caption) {
    static_cast<void>(::SetWindowTextW(native().hwnd, win32::Wide(caption).c_str()));
}

std::string Label::Caption() const {
    return win32::Utf8(win32::TextOf(native().hwnd));
}

}  // namespace toolkit
