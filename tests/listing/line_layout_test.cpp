// How a line's characters stand across, tabs and control characters among them, in a font of
// 10 a cell (20 a full-width character). The figures are those of the system's edit box, in a
// font of that pitch, for the same lines.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "line_layout.h"

namespace {

using listing::LineLayout;
using listing::Shape;

constexpr double kCell = 10;

void Measure(std::u16string_view run, double* ends) {
    double x = 0;
    for (std::size_t at = 0; at < run.size(); ++at) {
        const char16_t unit = run[at];
        // A pair's width goes to its second half.
        const bool firstHalf = unit >= 0xD800 && unit <= 0xDBFF;
        x += firstHalf ? 0 : unit >= 0x2E80 ? 2 * kCell : kCell;
        ends[at] = x;
    }
}

[[nodiscard]] LineLayout Laid(std::u16string_view line) {
    return LineLayout(line, kCell, Measure);
}

TEST(LineLayout, PlacesEachCharacterAsTheEditBoxDoes) {
    const struct {
        const char* what;
        std::u16string line;
        std::vector<double> edges;
    } cases[] = {
        {"tabs reach stops eight cells apart",
         u"A\tB\tCD\t\tE",
         {0, 10, 80, 90, 160, 170, 180, 240, 320, 330}},
        {"a tab a cell before its stop", u"ABCDEFG\tH", {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}},
        {"a tab right at a stop goes to the next",
         u"ABCDEFGH\tI",
         {0, 10, 20, 30, 40, 50, 60, 70, 80, 160, 170}},
        {"a lone CR takes no room", u"AB\rCD", {0, 10, 20, 20, 30, 40}},
        {"other control characters: a box, or nothing",
         u"A\x01\x1f\x7f"
         u"B",
         {0, 10, 30, 30, 30, 40}},
        {"format characters take no room", u"A\u200B\u00AD\uFEFFB", {0, 10, 10, 10, 10, 20}},
        {"full-width characters and a pair", u"\u30C0\U0001F600A", {0, 20, 20, 40, 50}},
        {"a lone surrogate is a box",
         u"A\xD800"
         u"B",
         {0, 10, 30, 40}},
        {"a lone second half after text is a box too",
         u"A\xDC00"
         u"B",
         {0, 10, 30, 40}},
        {"a tab after a full-width character",
         u"\u30C0\u30C0\u30C0\u30C0\tA",
         {0, 20, 40, 60, 80, 160, 170}},
    };
    for (const auto& c : cases) {
        const LineLayout layout = Laid(c.line);
        std::vector<double> edges;
        for (std::size_t column = 0; column <= c.line.size(); ++column) {
            edges.push_back(layout.X(column));
        }
        EXPECT_EQ(edges, c.edges) << c.what;
    }
}

// The column a click at x takes, as the edit box answers EM_CHARFROMPOS for the same line.
TEST(LineLayout, AClickTakesTheColumnTheEditBoxTakes) {
    const struct {
        const char* what;
        std::u16string line;
        std::vector<std::pair<double, std::size_t>> clicks;
    } cases[] = {
        {"over a tab",
         u"A\tB\tCD\t\tE",
         {{-5, 0},
          {3, 0},
          {6, 1},
          {42, 1},
          {45, 2},
          {84, 2},
          {87, 3},
          {123, 3},
          {126, 4},
          {174, 5},
          {177, 6},
          {500, 9}}},
        {"over a lone CR", u"AB\rCD", {{12, 1}, {15, 2}, {20, 2}, {21, 3}, {24, 3}, {27, 4}}},
        {"over a box and what takes no room",
         u"A\x01\x1f\x7f"
         u"B",
         {{18, 1}, {21, 2}, {30, 2}, {33, 4}, {36, 5}}},
        {"never inside a pair", u"A\U0001F600B", {{14, 1}, {19, 1}, {20, 3}, {26, 3}, {36, 4}}},
    };
    for (const auto& c : cases) {
        const LineLayout layout = Laid(c.line);
        for (const auto& [x, column] : c.clicks) {
            EXPECT_EQ(layout.ColumnAt(x), column) << c.what << " at " << x;
        }
    }
}

// The painters lay out a line they were handed for the moment and hit-test on it later.
TEST(LineLayout, HitTestsAfterTheLineItWasMadeFromIsGone) {
    auto line = std::make_unique<std::u16string>(u"A\U0001F600B");
    const LineLayout layout = Laid(*line);
    line.reset();
    EXPECT_EQ(layout.ColumnAt(19), 1u);
    EXPECT_EQ(layout.ColumnAt(26), 3u);
}

TEST(LineLayout, DrawsTextAndBoxesButNeitherTabsNorWhatTakesNoRoom) {
    const LineLayout layout = Laid(
        u"AB\tC\rD\x01"
        u"E");
    const std::vector<std::tuple<Shape, std::size_t, std::size_t, double>> expected = {
        {Shape::Text, 0, 2, 0},  {Shape::Text, 3, 4, 80},  {Shape::Text, 5, 6, 90},
        {Shape::Box, 6, 7, 100}, {Shape::Text, 7, 8, 120},
    };
    std::vector<std::tuple<Shape, std::size_t, std::size_t, double>> runs;
    for (const LineLayout::Run& run : layout.Runs()) {
        runs.emplace_back(run.shape, run.from, run.to, run.left);
    }
    EXPECT_EQ(runs, expected);
    EXPECT_EQ(layout.Width(), 130);

    // A second half without its first, after text as before it, has no glyph of the font.
    const LineLayout lone = Laid(
        u"A\xDC00"
        u"B");
    ASSERT_EQ(lone.Runs().size(), 3u);
    EXPECT_EQ(lone.Runs()[1].shape, Shape::Box);
}

TEST(LineLayout, CountsTheCellsOfALineWithItsTabsExpanded) {
    EXPECT_EQ(listing::CellsOf(u"00400000  4D"), 12u);
    EXPECT_EQ(listing::CellsOf(u"A\tB"), 9u);
    EXPECT_EQ(listing::CellsOf(u"\u30C0\r\x01"), 4u);
}

}  // namespace
