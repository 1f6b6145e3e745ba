// The listing box on a screen of more dots to the inch than 96, as Qt scales it
// (QT_SCALE_FACTOR): a click on a character still takes that character, the lines stand one
// line apart, the caret is drawn where the text is, and the end of the text comes into sight.

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "driver.h"
#include "qt/native.h"
#include "rich_text_box.h"
#include "window.h"

namespace {

using testsupport::Key;

constexpr toolkit::Font kFont{"ＭＳ ゴシック", 14.25, toolkit::Pitch::Fixed};

TEST(ScaledListingBox, TakesClicksDrawsItsCaretAndScrollsWhereItsTextIs) {
    // A caret that blinks could be off just when it is looked at.
    QApplication::setCursorFlashTime(0);
    std::string lines;
    constexpr int kLines = 200;
    for (int line = 0; line < kLines; ++line) {
        lines += (line == 0 ? "" : "\r\n") + std::to_string(10000000 + line) + "  00 11 22";
    }
    toolkit::Window window{"listing", 6000, 4500};
    toolkit::RichTextBox box{window, {"box", 0, 0, 6000, 4500, 0}, kFont};
    window.Show();
    testsupport::Activate(window);
    box.SetText(lines);
    box.Focus();
    auto& area = *static_cast<QAbstractScrollArea*>(toolkit::qt::WidgetOf(box));
    QWidget& viewport = *area.viewport();
    ASSERT_GT(viewport.devicePixelRatioF(), 1.0) << "the screen is not scaled";
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(&area)->textInterface();
    ASSERT_NE(text, nullptr);
    const auto at = [&](int position) {
        const QRect global = text->characterRect(position);
        return QRect(viewport.mapFromGlobal(global.topLeft()), global.size());
    };

    // Line k begins at 20k.
    const QRect first = at(0);
    EXPECT_EQ(at(20).top() - first.top(), first.height()) << "the lines stand one line apart";
    EXPECT_GE(first.height(), QFontMetrics(area.font()).height());
    for (const int position : {0, 5, 10, 13, 21, 37, 57}) {
        const QRect cell = at(position);
        const int y = cell.center().y();
        QTest::mouseClick(&viewport, Qt::LeftButton, {}, QPoint(cell.left() + cell.width() / 4, y));
        EXPECT_EQ(text->cursorPosition(), position) << "the left of character " << position;
        QTest::mouseClick(&viewport, Qt::LeftButton, {},
                          QPoint(cell.right() - cell.width() / 4, y));
        EXPECT_EQ(text->cursorPosition(), position + 1) << "the right of character " << position;
    }

    // The caret before character 33, drawn in the text's colour down its cell's left edge.
    const QRect cell = at(33);
    QTest::mouseClick(&viewport, Qt::LeftButton, {}, QPoint(cell.left() + 1, cell.center().y()));
    ASSERT_EQ(text->cursorPosition(), 33);
    const QImage painted = viewport.grab().toImage();
    const double ratio = painted.devicePixelRatio();
    const QColor ink = area.palette().color(QPalette::Text);
    bool caretSeen = false;
    for (int x = static_cast<int>(std::floor((cell.left() - 1) * ratio));
         x <= static_cast<int>(std::ceil((cell.left() + 1) * ratio)) && !caretSeen; ++x) {
        bool column = true;
        for (int y = static_cast<int>(std::ceil(cell.top() * ratio));
             y < static_cast<int>(std::floor((cell.bottom() + 1) * ratio)); ++y) {
            column = column && painted.pixelColor(x, y) == ink;
        }
        caretSeen = column;
    }
    EXPECT_TRUE(caretSeen) << "no caret down the left edge of its character";

    testsupport::Press(Key::End, {.ctrl = true});
    const QRect last = at(20 * (kLines - 1));
    EXPECT_TRUE(viewport.rect().contains(last)) << "the last line is drawn at " << last.top();
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("QT_SCALE_FACTOR", NOZOKI_SCALE_FACTOR, 1);
    qputenv("QT_NO_GLIB", "1");
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    const testsupport::UnansweredMessageGuard guard;
    return RUN_ALL_TESTS();
}
