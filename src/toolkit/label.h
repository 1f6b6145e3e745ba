/*
 * Declares a text label as a Control of a window, with a caption that can be replaced and read
 * back.
 */
#pragma once

#include <string>
#include <string_view>

#include "control.h"

namespace toolkit {

class Label final : public Control {
public:
    Label(Window& window, const Place& place, std::string_view caption, const Font& font);
    void SetCaption(std::string_view caption);
    [[nodiscard]] std::string Caption() const;
};

}  // namespace toolkit
