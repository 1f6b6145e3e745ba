#pragma once

#include <optional>
#include <string_view>

#include "control.h"

namespace toolkit {

class TextBox;

// Up and down arrows that step the number in a text box and write it back as decimal text.
class UpDown final : public Control {
public:
    struct Range {
        int lowest;
        int highest;
        int step;
        int value;
    };
    UpDown(Window& window, const Place& place, TextBox& buddy, Range range);

    // One click on the up (+1) or down (-1) arrow.
    void Step(int direction);

private:
    TextBox& buddy_;
    Range range_;
};

// Where one step goes: from the number the box shows, so that a typed count is stepped on from,
// or from the spinner's own value when the box shows none; within the range.
[[nodiscard]] int SteppedValue(std::string_view shown, const UpDown::Range& range, int direction);

}  // namespace toolkit
