// The X primary selection of the listing box, on a real X server: an Xvfb of the test's own,
// with Qt's xcb platform, since other platforms have no primary selection.

#include <QApplication>
#include <QClipboard>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <optional>
#include <string>

#include "driver.h"
#include "rich_text_box.h"
#include "window.h"
#include "x_client_linux.h"
#include "x_server_main_linux.h"

namespace {

constexpr toolkit::Font kFont{"ＭＳ ゴシック", 14.25, toolkit::Pitch::Fixed};

// The primary selection as it is pasted, its lines ended by LF, as X programs end them.
std::string PrimarySelection() {
    return QGuiApplication::clipboard()->text(QClipboard::Selection).toStdString();
}

void SelectAll() {
    testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "a"});
}

TEST(ListingBoxPrimarySelection, IsWhatIsSelectedAsItWasWhenSelected) {
    const std::string listing = "\r\n00400000  4D 5A \r\n00400010  90 00 ";
    const std::string pasted = "\n00400000  4D 5A \n00400010  90 00 ";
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
            EXPECT_EQ(PrimarySelection(), pasted) << c.what;
        }
        c.change(box);
        EXPECT_EQ(PrimarySelection(), pasted) << c.what;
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
    EXPECT_EQ(PrimarySelection(), "AB\nCD");
}

// The two selections share the text of one copy, made once, and only while both offer that
// copy: each holds what went into it.
TEST(ListingBoxPrimarySelection, AndTheClipboardEachHoldWhatWentIntoThem) {
    const std::string text = "AB\r\nCD\r\nEF";
    const std::string pasted = "AB\nCD\nEF";
    toolkit::Window window{"listing", 6000, 4500};
    toolkit::RichTextBox box{window, {"box", 0, 0, 6000, 4500, 0}, kFont};
    window.Show();
    testsupport::Activate(window);
    box.SetText(text);
    box.Focus();
    QClipboard* clipboard = QGuiApplication::clipboard();

    SelectAll();
    testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "c"});
    EXPECT_EQ(clipboard->text(QClipboard::Clipboard).toStdString(), pasted);
    EXPECT_EQ(PrimarySelection(), pasted);
    testsupport::Press(testsupport::Key::Up, {.shift = true});
    EXPECT_EQ(PrimarySelection(), "AB\nCD");
    EXPECT_EQ(clipboard->text(QClipboard::Clipboard).toStdString(), pasted);

    testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "c"});
    SelectAll();
    EXPECT_EQ(PrimarySelection(), pasted);
    EXPECT_EQ(clipboard->text(QClipboard::Clipboard).toStdString(), "AB\nCD");
}

// What another X program pastes from that selection ("CLIPBOARD", "PRIMARY"), asked for from a
// thread of its own while the box's window goes on handling events.
std::optional<std::string> PastedByAnotherProgram(const std::string& selection) {
    auto paste =
        std::async(std::launch::async, [selection] { return testsupport::PastedText(selection); });
    while (paste.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        QApplication::processEvents();
    }
    return paste.get();
}

// X programs end lines with LF: a copy reaches them so from either selection, each CR LF as one
// LF and the rest exactly as in the box, however many pieces the copy is made in; the box keeps
// its CR LF, and the copy pasted into a box makes the same lines.
TEST(ListingBoxOnX, AnotherProgramPastesLinesEndedByLf) {
    // Made in pieces of 64 Ki UTF-16 units: a CR LF split between the first two, a lone CR
    // ending the second.
    std::string longText = std::string(57, 'A');
    std::string longPasted = longText;
    for (int line = 0; line < 1559; ++line) {
        longText += "\r\n" + std::string(40, 'B');
        longPasted += "\n" + std::string(40, 'B');
    }
    longText += "\r\n" + std::string(65534, 'C') + "\rD";
    longPasted += "\n" + std::string(65534, 'C') + "\rD";
    for (int line = 0; line < 3000; ++line) {
        longText += "\r\n" + std::to_string(line);
        longPasted += "\n" + std::to_string(line);
    }
    ASSERT_EQ(longText.substr(65535, 2), "\r\n");
    ASSERT_EQ(longText.substr(131071, 2), "\rD");
    const struct {
        const char* what;
        std::string text;
        std::string pasted;
        int lines;
    } cases[] = {
        {"a listing, its opening break kept", "\r\n00400000  4D 5A \r\n00400010  90 00 ",
         "\n00400000  4D 5A \n00400010  90 00 ", 3},
        {"lone CRs and LFs, a CR before a CR LF, a CR at the end", "A\rB\nC\r\r\nD\r",
         "A\rB\nC\r\nD\r", 3},
        {"characters beyond ASCII, a break at the end", "ダンプ\r\nリスト\r\n", "ダンプ\nリスト\n",
         3},
        {"a long text", longText, longPasted, 1 + 1559 + 1 + 3000},
    };
    for (const auto& c : cases) {
        toolkit::Window window{"listing", 6000, 4500};
        toolkit::RichTextBox box{window, {"box", 0, 0, 6000, 4500, 0}, kFont};
        toolkit::RichTextBox other{window, {"other", 0, 0, 6000, 4500, 0}, kFont};
        window.Show();
        testsupport::Activate(window);
        box.SetText(c.text);
        box.Focus();
        SelectAll();
        testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "c"});
        EXPECT_EQ(PastedByAnotherProgram("CLIPBOARD"), c.pasted) << c.what;
        EXPECT_EQ(PastedByAnotherProgram("PRIMARY"), c.pasted) << c.what;
        EXPECT_EQ(box.Text(), c.text) << c.what;
        other.Focus();
        testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "v"});
        EXPECT_EQ(other.Text(), c.pasted) << c.what;
        EXPECT_EQ(other.LineCount(), c.lines) << c.what;
        EXPECT_EQ(box.LineCount(), c.lines) << c.what;
    }
}

}  // namespace

int main(int argc, char** argv) {
    return testsupport::RunOnOwnXServer(argc, argv, [](int& count, char** values) {
        qputenv("QT_NO_GLIB", "1");
        QApplication app(count, values);
        return RUN_ALL_TESTS();
    });
}
