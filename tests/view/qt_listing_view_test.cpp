// The listing box on Qt as a user and a screen reader meet it: the mouse, the context menu, the
// scroll bar, what is painted, and what assistive technology is told.

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QImage>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "driver.h"
#include "qt/native.h"
#include "rich_text_box.h"
#include "window.h"

namespace {

using testsupport::Key;

// Drives a shown listing box with synthetic mouse and key events, then checks it through its
// accessible text interface, its scroll bars, grabbed images and the clipboard. ShownBox is the
// base of the tests: it converts between text positions and viewport points, so a test can aim at
// a character without knowing the font's measures. Popup menus are handled by a timer that looks
// for them while the event that opens them is still being processed. Each case builds a box of its
// own; the clipboard is shared, so cases that check it set it first.
constexpr toolkit::Font kFont{"ＭＳ ゴシック", 14.25, toolkit::Pitch::Fixed};

struct ShownBox {
    explicit ShownBox(const std::string& text) {
        window.Show();
        testsupport::Activate(window);
        box.SetText(text);
        box.Focus();
    }
    // The cast is unchecked and relies on the box's native widget being a QAbstractScrollArea.
    [[nodiscard]] QAbstractScrollArea& Area() const {
        return *static_cast<QAbstractScrollArea*>(toolkit::qt::WidgetOf(box));
    }
    [[nodiscard]] QWidget& Viewport() const { return *Area().viewport(); }
    [[nodiscard]] QAccessibleTextInterface& Accessible() const {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&Area());
        if (accessible == nullptr || accessible->textInterface() == nullptr) {
            // An exception ends the running test as a failure, so callers can use the reference
            // without a null test.
            throw std::runtime_error("the listing box has no accessible text");
        }
        return *accessible->textInterface();
    }
    // Where the box draws the character at `position`, in its viewport.
    [[nodiscard]] QRect CharacterAt(int position) const {
        // Qt gives the rectangle in screen coordinates. Only its corner needs mapping, since the
        // size is the same in both systems.
        const QRect global = Accessible().characterRect(position);
        return {Viewport().mapFromGlobal(global.topLeft()), global.size()};
    }
    // The position nearest to a point of the viewport.
    [[nodiscard]] std::size_t PositionAt(QPoint point) const {
        return static_cast<std::size_t>(Accessible().offsetAtPoint(Viewport().mapToGlobal(point)));
    }
    [[nodiscard]] std::pair<int, int> Selection() const {
        int start = 0;
        int end = 0;
        Accessible().selection(0, &start, &end);
        return {start, end};
    }

    toolkit::Window window{"listing", 6000, 4500};
    toolkit::RichTextBox box{window, {"box", 0, 0, 6000, 4500, 0}, kFont};
};

TEST(ListingBoxOnQt, TellsAssistiveTechnologyItsTextLinesWordsCaretAndSelection) {
    ShownBox shown("AB\r\nCD EF\r\nGH");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&shown.Area());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::EditableText);
    EXPECT_TRUE(accessible->state().multiLine);
    EXPECT_TRUE(accessible->state().editable);
    // Each CR and LF counts as a position of its own: the lines start at 0, 4 and 11, and the
    // total is 13.
    QAccessibleTextInterface& text = shown.Accessible();
    EXPECT_EQ(text.characterCount(), 13);
    EXPECT_EQ(text.text(0, 13), QStringLiteral("AB\r\nCD EF\r\nGH"));
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("AB\r\nCD EF\r\nGH"));

    const struct {
        const char* what;
        int offset;
        QAccessible::TextBoundaryType boundary;
        QString text;
        int start;
        int end;
    } stretches[] = {
        {"a line with its break", 5, QAccessible::LineBoundary, QStringLiteral("CD EF\r\n"), 4, 11},
        {"the last line", 12, QAccessible::LineBoundary, QStringLiteral("GH"), 11, 13},
        {"a word", 8, QAccessible::WordBoundary, QStringLiteral("EF"), 7, 9},
        {"a character", 1, QAccessible::CharBoundary, QStringLiteral("B"), 1, 2},
    };
    for (const auto& s : stretches) {
        int start = -1;
        int end = -1;
        // The offset may lie anywhere in the stretch, and the end is exclusive. Offset 5, the "D",
        // gives the line from 4 to 11 with its break; the last line has no break and ends at 13.
        EXPECT_EQ(text.textAtOffset(s.offset, s.boundary, &start, &end), s.text) << s.what;
        EXPECT_EQ(start, s.start) << s.what;
        EXPECT_EQ(end, s.end) << s.what;
    }
    int start = -1;
    int end = -1;
    EXPECT_EQ(text.textAfterOffset(5, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("GH"));
    EXPECT_EQ(text.textBeforeOffset(5, QAccessible::LineBoundary, &start, &end),
              QStringLiteral("AB\r\n"));

    testsupport::Press(Key::End, {.ctrl = true});
    EXPECT_EQ(text.cursorPosition(), 13);
    // The caret stands at column 2 of the last line, 13 - 11. Up keeps the column, so it lands at
    // 4 + 2 = 6 and the selection runs from 6 to 13.
    testsupport::Press(Key::Up, {.shift = true});
    EXPECT_EQ(text.selectionCount(), 1);
    EXPECT_EQ(shown.Selection(), std::make_pair(6, 13));
    // The screen reader's own moves reach the box.
    text.setSelection(0, 0, 2);
    EXPECT_EQ(shown.Selection(), std::make_pair(0, 2));
    // Placing the caret also drops the selection made just before, which the count of 0 confirms.
    text.setCursorPosition(4);
    EXPECT_EQ(text.cursorPosition(), 4);
    EXPECT_EQ(text.selectionCount(), 0);
    EXPECT_EQ(text.offsetAtPoint(text.characterRect(8).center()), 8);
}

TEST(ListingBoxOnQt, TheMouseSelectsOnlyWhileItsButtonIsHeld) {
    ShownBox shown("00400000  4D 5A 90 00\r\n00400010  FF FE");
    QWidget& viewport = shown.Viewport();
    // Positions 10 and 11 are the "4" and "D" of "4D". The first line has 21 characters and a
    // break, so the second starts at 23 and position 30 is the last digit of its address.
    const QRect first = shown.CharacterAt(10);
    const QRect second = shown.CharacterAt(11);
    ASSERT_GT(first.width(), 2) << "the box draws no text where it says";

    // A click takes the edge of the character that is nearer.
    QTest::mouseClick(&viewport, Qt::LeftButton, {}, QPoint(first.left() + 1, first.center().y()));
    EXPECT_EQ(shown.Accessible().cursorPosition(), 10);
    QTest::mouseClick(&viewport, Qt::LeftButton, {}, QPoint(first.right() - 1, first.center().y()));
    EXPECT_EQ(shown.Accessible().cursorPosition(), 11);

    // Passing over the box with no button held selects nothing.
    QTest::mouseMove(&viewport, second.center());
    QTest::mouseMove(&viewport, shown.CharacterAt(30).center());
    EXPECT_EQ(shown.Accessible().selectionCount(), 0);

    // A drag selects from where it began, across a line break.
    QTest::mousePress(&viewport, Qt::LeftButton, {}, QPoint(first.left() + 1, first.center().y()));
    // One pixel in from the left, the point is nearest to the left edge of character 30, so the
    // selection ends at 30 and leaves that character out.
    QTest::mouseMove(&viewport, shown.CharacterAt(30).topLeft() + QPoint(1, 2));
    QTest::mouseRelease(&viewport, Qt::LeftButton, {},
                        shown.CharacterAt(30).topLeft() + QPoint(1, 2));
    EXPECT_EQ(shown.Selection(), std::make_pair(10, 30));

    // A double click selects the word under it.
    QTest::mouseDClick(&viewport, Qt::LeftButton, {}, shown.CharacterAt(1).center());
    // The word is the eight-digit address; the two spaces after it stay outside the selection.
    EXPECT_EQ(shown.Selection(), std::make_pair(0, 8));
}

TEST(ListingBoxOnQt, TheSelectionIsPaintedInTheHighlightColour) {
    ShownBox shown("00400000  4D 5A 90 00\r\n00400010  FF FE");
    // Selects "4D 5A", with 15 as the exclusive end. Position 12, the space inside, must be
    // highlighted as well as the "A" at 14; 9 and 16 lie outside the two ends, and 27 is on the
    // next line.
    shown.Accessible().setSelection(0, 10, 15);
    // The viewport itself is grabbed, so CharacterAt's coordinates can be used on the image as
    // they are.
    const QImage painted = shown.Viewport().grab().toImage();
    const QPalette colours = shown.Area().palette();
    const auto colourAt = [&](int position) {
        const QRect rect = shown.CharacterAt(position);
        // The top left corner of a cell lies above any glyph's ink.
        return painted.pixelColor(rect.left() + 1, rect.top() + 1);
    };
    EXPECT_EQ(colourAt(12), colours.color(QPalette::Highlight));
    EXPECT_EQ(colourAt(14), colours.color(QPalette::Highlight));
    EXPECT_EQ(colourAt(9), colours.color(QPalette::Base));
    EXPECT_EQ(colourAt(16), colours.color(QPalette::Base));
    EXPECT_EQ(colourAt(27), colours.color(QPalette::Base));
}

TEST(ListingBoxOnQt, TheScrollBarReachesTheLastOfAMillionLines) {
    std::string text;
    constexpr int kLines = 1000000;
    text.reserve(kLines * 3);
    // Writes 999,999 lines of three characters, break included; "END" makes the millionth. It
    // therefore starts at 3 * 999,999 = 2,999,997.
    for (int line = 0; line + 1 < kLines; ++line) {
        text += "0\r\n";
    }
    text += "END";
    ShownBox shown(text);
    QScrollBar& bar = *shown.Area().verticalScrollBar();
    bar.triggerAction(QAbstractSlider::SliderToMaximum);
    QApplication::processEvents();
    // The last line is drawn inside the box.
    const QRect last = shown.CharacterAt(3 * (kLines - 1));
    EXPECT_TRUE(shown.Viewport().rect().contains(last))
        << "the last line is drawn at " << last.top() << " in a box of height "
        << shown.Viewport().height();
    // A round trip from position to point and back must still be exact this far down the text.
    EXPECT_EQ(shown.Accessible().offsetAtPoint(
                  shown.Accessible().characterRect(3 * (kLines - 1)).center()),
              3 * (kLines - 1));
}

// Whether anything but the background is painted in the band [left, right) of the line's row.
[[nodiscard]] bool InkBetween(const QImage& painted, const QRect& row, int left, int right,
                              const QColor& background) {
    // `right` is exclusive, but QRect::bottom() is the last row inside the rectangle, hence <=. An
    // empty band gives false.
    for (int x = left; x < right; ++x) {
        for (int y = row.top(); y <= row.bottom(); ++y) {
            if (painted.pixelColor(x, y) != background) {
                return true;
            }
        }
    }
    return false;
}

// A pasted tab reaches the next stop, eight cells on; a lone CR takes no room; another control
// character shows as a box two cells wide: the caret, a click and the paint agree on it.
TEST(ListingBoxOnQt, LaysOutTabsAndControlCharactersAsTheEditBoxDoes) {
    // The literal is split after \x01 because "B" is a hex digit and would otherwise be read as
    // part of the escape.
    ShownBox shown(
        "A\tB\r\nAB\rCD\r\nA\x01"
        "B\r\n0123456789ABCDEFGHIJ");
    // Positions: the tab 1, B 2; the lone CR 7, C 8; the box 13, B 14; a row of cells from 17.
    const QRect first = shown.CharacterAt(0);
    // Averages over the 19 steps between the first and last of 20 characters, so a cell width that
    // isn't a whole number of pixels is still measured closely.
    const double cell = (shown.CharacterAt(36).left() - shown.CharacterAt(17).left()) / 19.0;
    ASSERT_GT(cell, 2) << "the box draws no text where it says";
    // Compares left edges alone, counted in cells from the start of a line, and allows one pixel
    // for rounding. The lone CR and the "C" after it are both expected at 2, which is how it is
    // shown to take no room.
    const auto near = [&](int position, double cells) {
        return std::abs(shown.CharacterAt(position).left() - (first.left() + cells * cell)) <= 1;
    };
    EXPECT_TRUE(near(1, 1)) << "the tab";
    EXPECT_TRUE(near(2, 8)) << "after the tab";
    EXPECT_TRUE(near(7, 2)) << "the lone CR";
    EXPECT_TRUE(near(8, 2)) << "after the lone CR";
    EXPECT_TRUE(near(13, 1)) << "the box";
    EXPECT_TRUE(near(14, 3)) << "after the box";

    // A click takes the nearer edge of the tab.
    QWidget& viewport = shown.Viewport();
    const int x0 = first.left();
    const auto at = [&](double cells) { return x0 + static_cast<int>(std::lround(cells * cell)); };
    const int y = first.center().y();
    // The tab spans cells 1 to 8, so its middle is at 4.5: a click at 4.3 goes to its front,
    // position 1, and one at 4.7 to its back, position 2.
    QTest::mouseClick(&viewport, Qt::LeftButton, {}, QPoint(at(4.3), y));
    EXPECT_EQ(shown.Accessible().cursorPosition(), 1);
    QTest::mouseClick(&viewport, Qt::LeftButton, {}, QPoint(at(4.7), y));
    EXPECT_EQ(shown.Accessible().cursorPosition(), 2);
    // Moves the caret to the start of the line before painting. Left at position 2 it would stand
    // at cell 8, in the very band where the ink of "B" is looked for.
    QTest::mouseClick(&viewport, Qt::LeftButton, {}, QPoint(at(0.2), y));

    const QColor base = shown.Area().palette().color(QPalette::Base);
    QImage painted = shown.Viewport().grab().toImage();
    // The band is drawn in by a pixel at each side, so that rounding can't bring in part of the
    // "A" or "B" beside the tab.
    EXPECT_FALSE(InkBetween(painted, first, at(1) + 1, at(8) - 1, base)) << "the tab";
    EXPECT_TRUE(InkBetween(painted, first, at(8), at(9), base)) << "B";
    const QRect boxRow = shown.CharacterAt(13);
    EXPECT_TRUE(InkBetween(painted, boxRow, at(1), at(3), base)) << "the box";
    // The tab, selected, is highlighted the whole of its width.
    shown.Accessible().setSelection(0, 1, 2);
    painted = shown.Viewport().grab().toImage();
    const QColor highlight = shown.Area().palette().color(QPalette::Highlight);
    // Samples close to the tab's start, inside it and close to its end, so a highlight one cell
    // wide would fail.
    for (const int x : {at(1) + 1, at(4), at(8) - 2}) {
        EXPECT_EQ(painted.pixelColor(x, first.top() + 1), highlight) << x;
    }
}

// Opens the box's context menu with a right click and clicks the entry `label` in it; a menu
// that does not come up within two seconds fails the test.
void ChooseFromMenu(ShownBox& shown, const QString& label) {
    bool chosen = false;
    QTimer poll;
    int looks = 0;
    // The timer runs in whichever event loop is active, so the menu is found even if the right
    // click doesn't return until the menu has closed.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            // 200 looks at 10 ms apart make the two seconds.
            if (++looks == 200) {
                poll.stop();
                ADD_FAILURE() << "no context menu came up";
            }
            return;
        }
        // Stopped before the entry is clicked, so no later tick looks for a menu again; it also
        // ends the wait at the bottom of the function.
        poll.stop();
        for (QAction* action : menu->actions()) {
            if (action->text() == label) {
                EXPECT_TRUE(action->isEnabled()) << label.toStdString() << " is disabled";
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                chosen = true;
                return;
            }
        }
        ADD_FAILURE() << "the menu has no entry " << label.toStdString();
        // A menu left open would keep the popup up and could hold the test in the menu's own event
        // loop.
        menu->close();
    });
    poll.start(10);
    // Through the window, as the window system delivers it: that is where a context menu
    // request is made of a right click.
    QWidget* top = shown.Viewport().window();
    QTest::mouseClick(top->windowHandle(), Qt::RightButton, {},
                      shown.Viewport().mapTo(top, shown.CharacterAt(1).center()));
    // Waits up to 250 * 10 ms = 2.5 s, longer than the timer's own two seconds, so the timer gets
    // to report a missing menu first.
    for (int wait = 0; wait < 250 && poll.isActive(); ++wait) {
        QTest::qWait(10);
    }
    EXPECT_TRUE(chosen) << label.toStdString();
}

TEST(ListingBoxOnQt, EachCommandOfTheContextMenuDoesWhatItSays) {
    const std::string before = "00400000  4D 5A";
    // The right click lands on character 1. In the cut, copy and paste cases that lies outside the
    // selection, so they also need the click to leave the selection as it was.
    const struct {
        const char* label;
        void (*prepare)(ShownBox&);
        std::string text;
        std::string clipboard;
    } cases[] = {
        {"元に戻す(&U)",
         [](ShownBox&) {
             testsupport::Press(Key::End, {.ctrl = true});
             testsupport::Type("F");
         },
         "00400000  4D 5A", "untouched"},
        {"切り取り(&T)", [](ShownBox& s) { s.Accessible().setSelection(0, 10, 12); },
         "00400000   5A", "4D"},
        {"コピー(&C)", [](ShownBox& s) { s.Accessible().setSelection(0, 13, 15); },
         "00400000  4D 5A", "5A"},
        {"貼り付け(&P)",
         [](ShownBox& s) {
             s.Accessible().setSelection(0, 10, 12);
             testsupport::SetClipboard("EE");
         },
         "00400000  EE 5A", "EE"},
        {"削除(&D)", [](ShownBox& s) { s.Accessible().setSelection(0, 0, 10); }, "4D 5A",
         "untouched"},
        {"すべて選択(&A)", [](ShownBox&) {}, "00400000  4D 5A", "untouched"},
    };
    for (const auto& c : cases) {
        ShownBox shown(before);
        // Set before prepare(), because the paste case puts its own "EE" there. A command that
        // must not touch the clipboard has to leave "untouched" in it.
        testsupport::SetClipboard("untouched");
        c.prepare(shown);
        ChooseFromMenu(shown, QString::fromUtf8(c.label));
        EXPECT_EQ(shown.box.Text(), c.text) << c.label;
        EXPECT_EQ(testsupport::ClipboardText(), c.clipboard) << c.label;
    }
    // Selecting everything changes neither text nor clipboard, so the loop would pass even if the
    // command did nothing; the selection is checked here, 0 to 15.
    ShownBox all(before);
    ChooseFromMenu(all, QStringLiteral("すべて選択(&A)"));
    EXPECT_EQ(all.Selection(), std::make_pair(0, 15));
}

// A listing of `lines` lines of 58 characters, and one line wider than any box.
[[nodiscard]] std::string LongListing(int lines) {
    std::string listing;
    for (int line = 0; line < lines; ++line) {
        // Eight digits, two spaces and sixteen groups of three make 58 characters. With its break
        // a line takes 60 positions, so line n starts at 60 * n. The break is put before each line
        // but the first, and then before the wide one.
        listing += (line == 0 ? "" : "\r\n") + std::to_string(10000000 + line) +
                   "  00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF ";
    }
    return listing + "\r\n" + std::string(400, '7');
}

TEST(ListingBoxOnQt, ADragHeldStillPastAnEdgeScrollsOnAndSelectsUntilItEnds) {
    struct Case {
        const char* what;
        Qt::Orientation bar;
        // 1 is down or right, -1 is up or left.
        int direction;
        void (*end)(ShownBox&);
    };
    const auto release = [](ShownBox& shown) {
        QTest::mouseRelease(&shown.Viewport(), Qt::LeftButton, {}, QPoint(-8, -8));
    };
    const Case cases[] = {
        {"below, then let go", Qt::Vertical, 1, release},
        {"above, then let go", Qt::Vertical, -1, release},
        {"right, then let go", Qt::Horizontal, 1, release},
        {"left, then let go", Qt::Horizontal, -1, release},
        {"below, then the focus goes elsewhere", Qt::Vertical, 1,
         [](ShownBox& shown) { shown.Area().clearFocus(); }},
    };
    for (const Case& c : cases) {
        ShownBox shown(LongListing(400));
        QScrollBar& bar = c.bar == Qt::Vertical ? *shown.Area().verticalScrollBar()
                                                : *shown.Area().horizontalScrollBar();
        ASSERT_GT(bar.maximum(), 0) << c.what;
        // Dragging up or left needs room to scroll, so these cases start from the middle of the
        // range; the others start at 0.
        if (c.direction < 0) {
            bar.setValue(bar.maximum() / 2);
        }
        QWidget& viewport = shown.Viewport();
        const QPoint from(viewport.width() / 2, viewport.height() / 2);
        // Taken after the bar is set and before the press, so it is the position in the text on
        // which the drag begins.
        const int anchor = static_cast<int>(shown.PositionAt(from));
        QTest::mousePress(&viewport, Qt::LeftButton, {}, from);
        const QPoint past = c.bar == Qt::Vertical
                                ? QPoint(from.x(), c.direction > 0 ? viewport.height() + 8 : -8)
                                : QPoint(c.direction > 0 ? viewport.width() + 8 : -8, from.y());
        QTest::mouseMove(&viewport, past);
        // The move itself may already scroll, so counting starts after it. What follows has to
        // come without further mouse events: three lines vertically, or three single steps
        // horizontally.
        const int moved = bar.value();
        const int by = c.bar == Qt::Vertical ? 3 : 3 * bar.singleStep();
        EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(bar.value() - moved) >= by; }, 3000))
            << c.what << ": the mouse held still past the edge scrolled nothing";
        const auto [start, end] = shown.Selection();
        // The anchor stays put while the other end follows the scrolling: it is the start of the
        // selection when dragging down or right, and the end when dragging up or left.
        EXPECT_EQ(c.direction > 0 ? start : end, anchor) << c.what;
        // The selection reaches what is in sight at that edge.
        const QRect caret = shown.CharacterAt(c.direction > 0 ? end : start);
        EXPECT_TRUE(viewport.rect().contains(caret.center()))
            << c.what << ": the caret is drawn at " << caret.left() << ", " << caret.top();
        c.end(shown);
        // Read after the drag is over, then compared half a second later: a scroll timer that was
        // still running would have moved the bar or the selection.
        const int stopped = bar.value();
        const auto selected = shown.Selection();
        QTest::qWait(500);
        EXPECT_EQ(bar.value(), stopped) << c.what << ": it scrolled on after the drag ended";
        EXPECT_EQ(shown.Selection(), selected) << c.what;
    }
}

// Where each popup menu stood that `open` brought up, each closed at once; none in two seconds
// fails the test.
[[nodiscard]] std::vector<QPoint> MenusOpenedBy(const std::function<void()>& open) {
    std::vector<QPoint> menus;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Closing the menu lets `open` return if it is held in the menu's event loop. The position
        // is read first, while the menu is up.
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            menus.push_back(menu->pos());
            menu->close();
        }
    });
    poll.start(10);
    open();
    static_cast<void>(QTest::qWaitFor([&] { return !menus.empty(); }, 2000));
    // The timer goes on looking for a while after the first menu, so that a second one opened by
    // the same key is counted too.
    QTest::qWait(200);
    return menus;
}

TEST(ListingBoxOnQt, TheMenuKeyAndShiftF10OpenTheMenuAtTheCaretOrInTheMiddleOfTheBox) {
    // As X delivers the menu key: a menu request from the keyboard, then the key itself.
    const auto menuKey = [] {
        // The widget is looked up once, before a menu can take the focus, so both events reach the
        // same one. Together they must bring up a single menu.
        QWidget* focused = QApplication::focusWidget();
        QContextMenuEvent request(QContextMenuEvent::Keyboard, QPoint(), QCursor::pos());
        QApplication::sendEvent(focused, &request);
        QTest::keyClick(focused, Qt::Key_Menu);
    };
    const auto shiftF10 = [] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10, Qt::ShiftModifier);
    };
    struct Case {
        const char* what;
        std::function<void()> key;
        int caretLine;
        int scrolledTo;
        bool atCaret;
    };
    const Case cases[] = {
        {"the menu key, the caret in sight", menuKey, 3, 0, true},
        {"the menu key, the caret scrolled above", menuKey, 3, 100, false},
        {"the menu key, the caret below what is in sight", menuKey, 300, 0, false},
        {"shift+F10, the caret in sight", shiftF10, 205, 200, true},
        {"shift+F10, the caret scrolled above", shiftF10, 3, 200, false},
    };
    for (const Case& c : cases) {
        ShownBox shown(LongListing(400));
        const int caret = c.caretLine * 60 + 12;
        shown.Accessible().setCursorPosition(caret);
        // Scrolling comes after the caret is placed, because placing it may bring it into view and
        // undo the scroll.
        shown.Area().verticalScrollBar()->setValue(c.scrolledTo);
        QWidget& viewport = shown.Viewport();
        const QRect cell = shown.CharacterAt(caret);
        // With the caret in sight the menu's corner belongs directly under its cell, at the cell's
        // left edge; otherwise it belongs at the centre of the viewport.
        const QPoint expected =
            viewport.mapToGlobal(c.atCaret ? QPoint(cell.left(), cell.top() + cell.height())
                                           : QPoint(viewport.width() / 2, viewport.height() / 2));
        const std::vector<QPoint> menus = MenusOpenedBy(c.key);
        ASSERT_EQ(menus.size(), 1u) << c.what << ": not one menu came up";
        EXPECT_LE((menus.front() - expected).manhattanLength(), 1)
            << c.what << ": at " << menus.front().x() << ", " << menus.front().y() << " instead of "
            << expected.x() << ", " << expected.y();
        EXPECT_EQ(shown.Accessible().cursorPosition(), caret) << c.what;
        EXPECT_EQ(shown.Accessible().selectionCount(), 0) << c.what;
    }
}

TEST(ListingBoxOnQt, CtrlDeleteTakesTheNextWordAndOneUndoBringsItBack) {
    const std::string text = "00400000  4D 5A 90\r\n00400010  01";
    struct Case {
        const char* what;
        int anchor;
        int caret;
        Key key;
        testsupport::Modifiers held;
        std::string after;
        std::string clipboard;
    };
    // Position 10 is the "4" of "4D". Ctrl+Delete there takes "4D" and the space after it, leaving
    // two spaces before "5A"; deleting the selection 10 to 12 leaves that space, so three remain.
    // "kept" shows that a deletion doesn't go through the clipboard; the one cut puts "4D" there.
    const Case cases[] = {
        {"ctrl+delete inside a line",
         10,
         10,
         Key::Delete,
         {.ctrl = true},
         "00400000  5A 90\r\n00400010  01",
         "kept"},
        {"ctrl+delete with a selection deletes it",
         10,
         12,
         Key::Delete,
         {.ctrl = true},
         "00400000   5A 90\r\n00400010  01",
         "kept"},
        {"delete takes a character",
         10,
         10,
         Key::Delete,
         {},
         "00400000  D 5A 90\r\n00400010  01",
         "kept"},
        {"shift+delete cuts the selection",
         10,
         12,
         Key::Delete,
         {.shift = true},
         "00400000   5A 90\r\n00400010  01",
         "4D"},
        {"ctrl+shift+delete takes a character",
         10,
         10,
         Key::Delete,
         {.shift = true, .ctrl = true},
         "00400000  D 5A 90\r\n00400010  01",
         "kept"},
        {"ctrl+backspace takes one character",
         12,
         12,
         Key::Backspace,
         {.ctrl = true},
         "00400000  4 5A 90\r\n00400010  01",
         "kept"},
    };
    for (const Case& c : cases) {
        ShownBox shown(text);
        // This hook hands back each key code unchanged, so the keys are tried with a hook in
        // place.
        shown.box.SetKeyHook([](int code) { return code; });
        testsupport::SetClipboard("kept");
        // With equal ends nothing is selected and the caret is simply placed at 10 or 12.
        shown.Accessible().setSelection(0, c.anchor, c.caret);
        testsupport::Press(c.key, c.held);
        EXPECT_EQ(shown.box.Text(), c.after) << c.what;
        EXPECT_EQ(testsupport::ClipboardText(), c.clipboard) << c.what;
        testsupport::Press({Key::Letter, {.ctrl = true}, "z"});
        EXPECT_EQ(shown.box.Text(), text) << c.what << ", undone";
        // A second Ctrl+Z undoes the undo, so the deletion is back: the two states alternate.
        testsupport::Press({Key::Letter, {.ctrl = true}, "z"});
        EXPECT_EQ(shown.box.Text(), c.after) << c.what << ", undone twice";
    }
}

}  // namespace
