// The listing box on Qt: what only Qt's side of it can show.

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <gtest/gtest.h>

#include <string>

#include "driver.h"
#include "qt/native.h"
#include "rich_text_box.h"
#include "window.h"

namespace {

constexpr toolkit::Font kFont{"ＭＳ ゴシック", 14.25, toolkit::Pitch::Fixed};

struct ShownBox {
    ShownBox() {
        window.Show();
        testsupport::Activate(window);
        box.Focus();
    }
    toolkit::Window window{"listing", 6000, 4500};
    toolkit::RichTextBox box{window, {"box", 0, 0, 6000, 4500, 0}, kFont};
};

// Another program's text may hold half a surrogate pair; what the box gives back is UTF-8 still.
TEST(ListingBoxOnQt, GivesASurrogateWithoutItsOtherHalfBackAsU_FFFD) {
    const struct {
        const char* what;
        std::u16string pasted;
        std::string text;
    } cases[] = {
        {"a high surrogate",
         u"A\xD83D"
         u"B",
         "A\xEF\xBF\xBD"
         "B"},
        {"a low surrogate",
         u"A\xDE00"
         u"B",
         "A\xEF\xBF\xBD"
         "B"},
        {"a high surrogate at the end", u"A\xD83D", "A\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        ShownBox shown;
        QGuiApplication::clipboard()->setText(
            QString::fromUtf16(c.pasted.data(), static_cast<qsizetype>(c.pasted.size())));
        testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "v"});
        const std::string& expected = c.text;
        EXPECT_EQ(shown.box.Text(), expected) << c.what;
        testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "a"});
        testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "c"});
        const QByteArray copied = QGuiApplication::clipboard()->mimeData()->data("text/plain");
        EXPECT_EQ(copied.toStdString(), expected) << c.what;
    }
}

// A look at the hidden box while a listing is written, as the tests take one every millisecond,
// must leave the pieces gathered as the dump left them.
TEST(ListingBoxOnQt, LookingAtAHiddenBoxLeavesItsPiecesGathered) {
    ShownBox shown;
    shown.box.SetVisible(false);
    shown.box.Clear();
    shown.box.Append("AB\r\nCD\r");
    shown.box.Append("\nEF");
    EXPECT_EQ(shown.box.LineCount(), 3);
    EXPECT_EQ(shown.box.Text(), "AB\r\nCD\r\nEF");
    shown.box.SetVisible(true);
    EXPECT_EQ(shown.box.LineCount(), 3);
    EXPECT_EQ(shown.box.Text(), "AB\r\nCD\r\nEF");
}

}  // namespace
