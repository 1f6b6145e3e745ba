// The listing box as the listing's sink: pieces gathered while hidden, line breaks, and the
// text the user selects and copies.

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextBlock>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rich_text_box.h"

namespace {

struct ShownBox {
    ShownBox() : box(new toolkit::RichTextBox(&window)) {
        window.resize(400, 300);
        box->resize(400, 300);
        window.show();
        static_cast<void>(QTest::qWaitForWindowExposed(&window));
    }
    QWidget window;
    toolkit::RichTextBox* box;
};

// What Ctrl+A, Ctrl+C in the box put on the clipboard.
std::string Copied(toolkit::RichTextBox* box) {
    QGuiApplication::clipboard()->clear();
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    return QGuiApplication::clipboard()->text().toStdString();
}

std::string WithCrLf(const std::string& text) {
    std::string converted;
    for (const char c : text) {
        if (c == '\n') {
            converted += '\r';
        }
        converted += c;
    }
    return converted;
}

TEST(ListingBox, PiecesWrittenWhileHiddenAreTheTextOnceShown) {
    const std::string longLine(100000, 'F');
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        bool dropBreak;
        std::string text;
        int lines;
    };
    const Case cases[] = {
        {"lines joined by CR LF",
         {"\r\n", "0040", "  AB ", "\r\n", "0050  CD "},
         true,
         "0040  AB \r\n0050  CD ",
         2},
        {"the opening break kept", {"\r\n", "AB ", "\r\n", "CD "}, false, "\r\nAB \r\nCD ", 3},
        {"a CR LF split between pieces", {"AB\r", "\nCD"}, false, "AB\r\nCD", 2},
        {"split where the gathered pieces go into the box",
         {longLine + "\r", "\n" + longLine},
         false,
         longLine + "\r\n" + longLine,
         2},
        {"no break to drop", {"AB"}, true, "AB", 1},
        {"nothing written", {}, true, "", 1},
    };
    for (const Case& c : cases) {
        ShownBox shown;
        shown.box->SetText("old listing");
        shown.box->hide();
        shown.box->Clear();
        for (const std::string& piece : c.pieces) {
            shown.box->Append(piece);
        }
        if (c.dropBreak) {
            shown.box->DropOpeningBreak();
        }
        shown.box->show();
        EXPECT_EQ(shown.box->blockCount(), c.lines) << c.what;
        EXPECT_EQ(shown.box->Text(), c.text) << c.what;
        EXPECT_EQ(WithCrLf(Copied(shown.box)), c.text) << c.what;
    }
}

TEST(ListingBox, AppendsToAShownBoxAppearAtOnce) {
    ShownBox shown;
    shown.box->Append("AB\r\n");
    EXPECT_EQ(shown.box->blockCount(), 2);
    shown.box->Append("CD");
    EXPECT_EQ(shown.box->document()->lastBlock().text(), "CD");
    EXPECT_EQ(shown.box->Text(), "AB\r\nCD");
}

TEST(ListingBox, TextIsUtf8) {
    ShownBox shown;
    shown.box->SetText("ダンプ\r\nリスト");
    EXPECT_EQ(shown.box->blockCount(), 2);
    EXPECT_EQ(shown.box->Text(), "ダンプ\r\nリスト");
}

}  // namespace
