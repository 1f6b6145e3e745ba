// The X primary selection of the listing box, on a real X server: an Xvfb of the test's own,
// with Qt's xcb platform, since other platforms have no primary selection.

#include <QApplication>
#include <QClipboard>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "driver.h"
#include "rich_text_box.h"
#include "window.h"
#include "x_server_linux.h"

namespace {

constexpr toolkit::Font kFont{"ＭＳ ゴシック", 14.25, toolkit::Pitch::Fixed};

std::string PrimarySelection() {
    return QGuiApplication::clipboard()->text(QClipboard::Selection).toStdString();
}

void SelectAll() {
    testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "a"});
}

TEST(ListingBoxPrimarySelection, IsWhatIsSelectedAsItWasWhenSelected) {
    const std::string listing = "\r\n00400000  4D 5A \r\n00400010  90 00 ";
    const struct {
        const char* what;
        bool takenBeforeTheChange;
        void (*change)(toolkit::RichTextBox&);
    } cases[] = {
        {"the box set anew", false, [](toolkit::RichTextBox& box) { box.SetText("AB"); }},
        {"the selection typed over", false, [](toolkit::RichTextBox&) { testsupport::Type("A"); }},
        {"taken, then the box set anew", true,
         [](toolkit::RichTextBox& box) { box.SetText("AB"); }},
    };
    for (const auto& c : cases) {
        toolkit::Window window{"listing", 6000, 4500};
        toolkit::RichTextBox box{window, {"box", 0, 0, 6000, 4500, 0}, kFont};
        window.Show();
        testsupport::Activate(window);
        box.SetText(listing);
        box.Focus();
        SelectAll();
        if (c.takenBeforeTheChange) {
            EXPECT_EQ(PrimarySelection(), box.Text()) << c.what;
        }
        c.change(box);
        EXPECT_EQ(PrimarySelection(), listing) << c.what;
    }
}

TEST(ListingBoxPrimarySelection, IsPartOfTheTextWhenPartIsSelected) {
    toolkit::Window window{"listing", 6000, 4500};
    toolkit::RichTextBox box{window, {"box", 0, 0, 6000, 4500, 0}, kFont};
    window.Show();
    testsupport::Activate(window);
    box.SetText("AB\r\nCD\r\nEF");
    box.Focus();
    SelectAll();
    testsupport::Press(testsupport::Key::Up, {.shift = true});
    EXPECT_EQ(PrimarySelection(), "AB\r\nCD");
}

// The two selections share the text of one copy, made once, and only while both offer that
// copy: each holds what went into it.
TEST(ListingBoxPrimarySelection, AndTheClipboardEachHoldWhatWentIntoThem) {
    const std::string text = "AB\r\nCD\r\nEF";
    toolkit::Window window{"listing", 6000, 4500};
    toolkit::RichTextBox box{window, {"box", 0, 0, 6000, 4500, 0}, kFont};
    window.Show();
    testsupport::Activate(window);
    box.SetText(text);
    box.Focus();
    QClipboard* clipboard = QGuiApplication::clipboard();

    SelectAll();
    testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "c"});
    EXPECT_EQ(clipboard->text(QClipboard::Clipboard).toStdString(), text);
    EXPECT_EQ(PrimarySelection(), text);
    testsupport::Press(testsupport::Key::Up, {.shift = true});
    EXPECT_EQ(PrimarySelection(), "AB\r\nCD");
    EXPECT_EQ(clipboard->text(QClipboard::Clipboard).toStdString(), text);

    testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "c"});
    SelectAll();
    EXPECT_EQ(PrimarySelection(), text);
    EXPECT_EQ(clipboard->text(QClipboard::Clipboard).toStdString(), "AB\r\nCD");
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    const testsupport::XServer server;
    if (!testsupport::ShowQtOn(server)) {
        return 1;
    }
    qputenv("QT_NO_GLIB", "1");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
