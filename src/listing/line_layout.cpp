/*
 * Works out how much room the units of one line take across, either as whole cells for a
 * fixed-pitch estimate or as edges measured with the font. The layout walks the line once, hands
 * stretches of plain text to the measure function and places tabs, boxes and hidden units itself.
 * What it keeps is one edge per column and the runs to draw, and hit-testing searches those edges
 * alone.
 */
#include "line_layout.h"

#include <cmath>

namespace listing {

namespace {

[[nodiscard]] bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

[[nodiscard]] bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Whether `column` falls between the halves of a pair.
[[nodiscard]] bool InsidePair(std::u16string_view line, std::size_t column) {
    return column > 0 && column < line.size() && IsHighSurrogate(line[column - 1]) &&
           IsLowSurrogate(line[column]);
}

}  // namespace

Shape ShapeOf(char16_t unit) {
    if (unit == u'\t') {
        return Shape::Tab;
    }
    // Tested before the control characters below, since CR and U+001C to U+001F are under 0x20 too
    // and would otherwise become boxes.
    const bool invisibleFormat = unit == 0x00AD || (unit >= 0x200B && unit <= 0x200F) ||
                                 (unit >= 0x202A && unit <= 0x202E) ||
                                 (unit >= 0x2060 && unit <= 0x2064) || unit == 0xFEFF;
    if (unit == u'\r' || (unit >= 0x1C && unit <= 0x1F) || (unit >= 0x7F && unit <= 0x9F) ||
        invisibleFormat) {
        return Shape::Hidden;
    }
    if (unit < 0x20) {
        return Shape::Box;
    }
    return Shape::Text;
}

// Counts from the line's start, as tabs depend on it: "ab", a tab and "c" go 2, 8, 9. A surrogate
// pair takes 2 cells, both counted at its first half.
std::size_t CellsOf(std::u16string_view line) {
    std::size_t cells = 0;
    for (const char16_t unit : line) {
        const bool halfWidthForm = unit >= 0xFF61 && unit <= 0xFFDC;
        switch (ShapeOf(unit)) {
            case Shape::Tab:
                cells = (cells / kTabCells + 1) * kTabCells;
                break;
            case Shape::Box:
                cells += 2;
                break;
            case Shape::Hidden:
                break;
            case Shape::Text:
                // The second half of a pair was counted with the first.
                cells += IsLowSurrogate(unit) ? 0 : unit >= 0x2E80 && !halfWidthForm ? 2 : 1;
                break;
        }
    }
    return cells;
}

// `cell` must be above zero, as tabs divide by the stop made from it. An empty line gets the
// single edge 0 and no runs.
LineLayout::LineLayout(std::u16string_view line, double cell, const Measure& measure)
    : edges_(line.size() + 1, 0.0), insidePair_(line.size() + 1, false) {
    for (std::size_t column = 1; column < line.size(); ++column) {
        insidePair_[column] = InsidePair(line, column);
    }
    const double stop = cell * kTabCells;
    std::vector<double> ends;
    std::size_t column = 0;
    double x = 0;
    while (column < line.size()) {
        // A lone surrogate is a box; a pair is text.
        const char16_t unit = line[column];
        const bool paired =
            IsHighSurrogate(unit) && column + 1 < line.size() && IsLowSurrogate(line[column + 1]);
        const bool lone = (IsHighSurrogate(unit) && !paired) || IsLowSurrogate(unit);
        const Shape shape = lone ? Shape::Box : ShapeOf(unit);
        if (shape == Shape::Text) {
            // The unit at `column` is already known to be text, so the run takes at least one unit
            // and the outer loop moves on.
            std::size_t end = column;
            while (end < line.size()) {
                const char16_t next = line[end];
                const bool pair =
                    IsHighSurrogate(next) && end + 1 < line.size() && IsLowSurrogate(line[end + 1]);
                // Pairs are taken whole, so a second half met here is a lone one.
                if (ShapeOf(next) != Shape::Text || IsLowSurrogate(next) ||
                    (IsHighSurrogate(next) && !pair)) {
                    break;
                }
                end += pair ? 2 : 1;
            }
            ends.assign(end - column, 0.0);
            measure(line.substr(column, end - column), ends.data());
            for (std::size_t at = column; at < end; ++at) {
                // The measured ends count from the run's start, so `x` shifts them to the line's
                // start.
                edges_[at + 1] = x + ends[at - column];
            }
            // The font may give the first half of a pair all of its width, or none.
            for (std::size_t at = column + 1; at < end; ++at) {
                if (insidePair_[at]) {
                    edges_[at] = edges_[at - 1];
                }
            }
            runs_.push_back({Shape::Text, column, end, x, edges_[end]});
            x = edges_[end];
            column = end;
            continue;
        }
        double right = x;
        if (shape == Shape::Tab) {
            // The small addition keeps an `x` that rounding left just short of a stop from
            // yielding that same stop and a tab of no width. With a stop of 56, x = 20 goes to 56
            // and x = 56 to 112.
            right = (std::floor(x / stop + 1e-9) + 1) * stop;
        } else if (shape == Shape::Box) {
            right = x + 2 * cell;
            runs_.push_back({Shape::Box, column, column + 1, x, right});
        }
        edges_[column + 1] = right;
        x = right;
        ++column;
    }
}

// With edges 0, 10 and 20, x = 4 gives column 0, x = 5 gives 1 and x = 12 gives 1. A point left of
// the line gives 0, one past its end the line's length. Looking one column ahead stays in range
// because insidePair_ has an entry for the line's end.
std::size_t LineLayout::ColumnAt(double x) const {
    // As the edit box hit-tests: the first unit that reaches as far as the point, and past it
    // from its middle on.
    std::size_t column = 0;
    const std::size_t length = edges_.size() - 1;
    while (column < length) {
        const std::size_t next = insidePair_[column + 1] ? column + 2 : column + 1;
        if (x <= edges_[next]) {
            return x >= (edges_[column] + edges_[next]) / 2 ? next : column;
        }
        column = next;
    }
    return column;
}

}  // namespace listing
