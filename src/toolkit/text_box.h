#pragma once

#include <string>
#include <string_view>

#include "control.h"
#include "key_hook.h"

namespace toolkit {

// A single-line text box that refuses characters beyond its maximum length.
class TextBox final : public Control {
public:
    TextBox(Window& window, const Place& place, int maxLength, const Font& font);
    // The maximum holds for what is typed or pasted; a text already longer stays whole.
    void SetMaxLength(int maxLength);
    void SetText(std::string_view text);
    [[nodiscard]] std::string Text() const;
    void SetKeyHook(KeyHook hook);
    // The width of a digit of its font, in twips.
    [[nodiscard]] double CharWidthTwips() const;
};

}  // namespace toolkit
