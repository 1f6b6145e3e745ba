/*
 * Steps the number shown in the text box and keeps the result in range_.value, the starting point
 * when the text is no whole number.
 */
#include "up_down.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

#include "text_box.h"

namespace toolkit {

int SteppedValue(std::string_view shown, const UpDown::Range& range, int direction) {
    int number = 0;
    const char* end = shown.data() + shown.size();
    const auto [stop, error] = std::from_chars(shown.data(), end, number);
    const bool isNumber = !shown.empty() && error == std::errc() && stop == end;
    const std::int64_t from = isNumber ? number : range.value;
    // Summed in 64 bits, so nothing overflows before the clamp: 98 with step 5 and highest 100
    // gives 103, then 100.
    return static_cast<int>(std::clamp<std::int64_t>(from + std::int64_t{direction} * range.step,
                                                     range.lowest, range.highest));
}

void UpDown::Step(int direction) {
    range_.value = SteppedValue(buddy_.Text(), range_, direction);
    buddy_.SetText(std::to_string(range_.value));
}

}  // namespace toolkit
