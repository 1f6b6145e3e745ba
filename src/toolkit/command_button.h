#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "control.h"

namespace toolkit {

// A push button in the toolkit's default font. A focused button is pressed by Enter as by
// Space, yet no button is its window's default or cancel button.
class CommandButton final : public Control {
public:
    CommandButton(Window& window, const Place& place, std::string_view caption);
    void SetCaption(std::string_view caption);
    [[nodiscard]] std::string Caption() const;
    void OnClick(std::function<void()> handler);
};

}  // namespace toolkit
