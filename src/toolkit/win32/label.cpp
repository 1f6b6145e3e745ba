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

}  // namespace toolkit
