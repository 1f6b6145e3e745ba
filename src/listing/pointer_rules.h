#pragma once

namespace listing {

// Where the pointer or the caret is, against the part of the box that shows text, in pixels
// from its top left corner.
struct AreaPoint {
    double x = 0;
    double y = 0;
};
struct AreaSize {
    double width = 0;
    double height = 0;
};

// A drag held past an edge of the box goes on, at each tick while the button is held, as the
// system's edit box does: a line up or down, a character to the left or right, and the
// selection extended to the point just inside that edge.
inline constexpr int kDragScrollMilliseconds = 100;

struct DragScroll {
    int lines = 0;
    int columns = 0;
    AreaPoint inside;
    [[nodiscard]] constexpr bool Scrolls() const { return lines != 0 || columns != 0; }
};

[[nodiscard]] constexpr DragScroll DragScrollAt(AreaPoint pointer, AreaSize area) {
    DragScroll step;
    step.lines = pointer.y < 0 ? -1 : pointer.y >= area.height ? 1 : 0;
    step.columns = pointer.x < 0 ? -1 : pointer.x >= area.width ? 1 : 0;
    const auto within = [](double at, double size) {
        return at < 0 ? 0 : at >= size ? (size > 1 ? size - 1 : 0) : at;
    };
    step.inside = {within(pointer.x, area.width), within(pointer.y, area.height)};
    return step;
}

// Where the box's menu opens from the keyboard: under the caret while the caret is in sight,
// else in the middle of the box, where the edit box always puts it; never outside the box.
[[nodiscard]] constexpr AreaPoint KeyboardMenuAt(AreaPoint caretTop, double caretHeight,
                                                 AreaSize area) {
    const bool inSight = caretTop.x >= 0 && caretTop.x < area.width && caretTop.y >= 0 &&
                         caretTop.y + caretHeight <= area.height;
    if (inSight) {
        return {caretTop.x, caretTop.y + caretHeight};
    }
    return {area.width / 2, area.height / 2};
}

}  // namespace listing
