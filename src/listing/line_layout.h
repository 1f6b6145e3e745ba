#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace listing {

// How a unit of a line takes its room across, as the system's multi-line edit box lays it out:
// text as the font draws it; a tab up to the next stop; a CR, the separators U+001C to U+001F,
// DEL, the C1 controls and the invisible format characters neither room nor ink; any other
// control character, and a surrogate without its other half, a box as wide as a full-width
// character, where the font has no glyph for it.
enum class Shape { Text, Tab, Hidden, Box };

[[nodiscard]] Shape ShapeOf(char16_t unit);

// Tab stops stand this many cells apart, from the line's start.
inline constexpr std::size_t kTabCells = 8;
// Cells a line takes in a fixed-pitch font, tabs expanded: two for a full-width character.
[[nodiscard]] std::size_t CellsOf(std::u16string_view line);

// Where each position of one line stands across, from the line's start, in the units of the
// platform's font measure; both painters draw, place the caret and hit-test by it.
class LineLayout {
public:
    // Writes at ends[i] the width of run[0..i], as the platform's font draws the run.
    using Measure = std::function<void(std::u16string_view run, double* ends)>;
    // A stretch to draw: text of the font, or a box, starting at `left`.
    struct Run {
        Shape shape;
        std::size_t from;
        std::size_t to;
        double left;
        double right;
    };

    LineLayout(std::u16string_view line, double cell, const Measure& measure);

    // The left edge of the unit at `column`; at the line's length, its end.
    [[nodiscard]] double X(std::size_t column) const { return edges_[column]; }
    [[nodiscard]] double Width() const { return edges_.back(); }
    // The column whose edge is nearest to `x`, never inside a surrogate pair. The layout keeps
    // what this needs of the line, so it may outlive the line it was made from.
    [[nodiscard]] std::size_t ColumnAt(double x) const;
    [[nodiscard]] const std::vector<Run>& Runs() const { return runs_; }

private:
    std::vector<double> edges_;
    // Whether each column falls between the halves of a pair.
    std::vector<bool> insidePair_;
    std::vector<Run> runs_;
};

}  // namespace listing
