/*
 * Checks two placement rules of a listing against tables of cases: where a pointer dragged past an
 * edge scrolls and where the selection then lands, and where a menu opened from the keyboard goes.
 * Both tables assume a 200 by 100 area, and their loops print the case's text with a failed check.
 */
#include "pointer_rules.h"

#include <gtest/gtest.h>

namespace {

using listing::AreaPoint;
using listing::AreaSize;

TEST(DragScroll, PastAnEdgeScrollsOneLineOrCharacterThatWayAndSelectsJustInside) {
    // The far edges are exclusive: at width 200 the last x inside is 199, so a pointer at 200
    // scrolls right, while one at 0 is still inside.
    constexpr AreaSize kArea{200, 100};
    const struct {
        const char* what;
        AreaPoint pointer;
        int lines;
        int columns;
        AreaPoint inside;
    } cases[] = {
        {"inside", {50, 50}, 0, 0, {50, 50}},
        {"on the top and left edges", {0, 0}, 0, 0, {0, 0}},
        {"above", {50, -1}, -1, 0, {50, 0}},
        {"far above", {50, -500}, -1, 0, {50, 0}},
        {"below", {50, 100}, 1, 0, {50, 99}},
        {"left", {-3, 50}, 0, -1, {0, 50}},
        {"right", {200, 50}, 0, 1, {199, 50}},
        {"below and right", {250, 130}, 1, 1, {199, 99}},
        {"above and left", {-1, -1}, -1, -1, {0, 0}},
    };
    for (const auto& c : cases) {
        const listing::DragScroll step = listing::DragScrollAt(c.pointer, kArea);
        EXPECT_EQ(step.lines, c.lines) << c.what;
        EXPECT_EQ(step.columns, c.columns) << c.what;
        EXPECT_EQ(step.Scrolls(), c.lines != 0 || c.columns != 0) << c.what;
        EXPECT_EQ(step.inside.x, c.inside.x) << c.what;
        EXPECT_EQ(step.inside.y, c.inside.y) << c.what;
    }
}

TEST(KeyboardMenu, OpensUnderTheCaretInSightElseInTheMiddleOfTheBox) {
    constexpr AreaSize kArea{200, 100};
    // A caret at y 80 has its line end at 80 + 20 = 100, which still fits; at 90 it would end at
    // 110, so the menu goes to (100, 50).
    constexpr double kLine = 20;
    const struct {
        const char* what;
        AreaPoint caret;
        AreaPoint menu;
    } cases[] = {
        {"caret in sight", {30, 40}, {30, 60}},
        {"caret on the last whole line", {30, 80}, {30, 100}},
        {"caret's line cut by the bottom", {30, 90}, {100, 50}},
        {"caret scrolled above", {30, -20}, {100, 50}},
        {"caret far below", {30, 4000}, {100, 50}},
        {"caret scrolled off to the left", {-8, 40}, {100, 50}},
        {"caret off to the right", {200, 40}, {100, 50}},
    };
    for (const auto& c : cases) {
        const AreaPoint menu = listing::KeyboardMenuAt(c.caret, kLine, kArea);
        EXPECT_EQ(menu.x, c.menu.x) << c.what;
        EXPECT_EQ(menu.y, c.menu.y) << c.what;
    }
}

}  // namespace
