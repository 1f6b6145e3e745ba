// The listing box as the listing's sink: pieces gathered while hidden, line breaks, and the
// text the user selects and copies.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver.h"
#include "rich_text_box.h"
#include "window.h"

namespace {

constexpr toolkit::Font kFont{"ＭＳ ゴシック", 14.25, toolkit::Pitch::Fixed};

struct ShownBox {
    ShownBox() {
        window.Show();
        testsupport::Activate(window);
    }
    toolkit::Window window{"listing", 6000, 4500};
    toolkit::RichTextBox box{window, {"box", 0, 0, 6000, 4500, 0}, kFont};
};

// What Ctrl+A, Ctrl+C in the box put on the clipboard.
std::string Copied(toolkit::RichTextBox& box) {
    testsupport::SetClipboard("");
    box.Focus();
    testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "a"});
    testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "c"});
    return testsupport::ClipboardText();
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
        shown.box.SetText("old listing");
        shown.box.SetVisible(false);
        shown.box.Clear();
        for (const std::string& piece : c.pieces) {
            shown.box.Append(piece);
        }
        if (c.dropBreak) {
            shown.box.DropOpeningBreak();
        }
        shown.box.SetVisible(true);
        EXPECT_EQ(shown.box.LineCount(), c.lines) << c.what;
        EXPECT_EQ(shown.box.Text(), c.text) << c.what;
        EXPECT_EQ(Copied(shown.box), testsupport::AsCopied(c.text)) << c.what;
    }
}

TEST(ListingBox, AppendsToAShownBoxAppearAtOnce) {
    ShownBox shown;
    shown.box.Append("AB\r\n");
    EXPECT_EQ(shown.box.LineCount(), 2);
    shown.box.Append("CD");
    EXPECT_EQ(shown.box.Text(), "AB\r\nCD");
    EXPECT_EQ(Copied(shown.box), testsupport::AsCopied("AB\r\nCD"));
}

void SelectAllAndCopy(toolkit::RichTextBox& box) {
    testsupport::SetClipboard("");
    box.Focus();
    testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "a"});
    testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "c"});
}

// A horizontal bar is there while a line is too wide for the box, and goes with the line.
TEST(ListingBox, AWideLinePastedBringsAHorizontalBarAndItsUndoTakesItAway) {
    ShownBox shown;
    shown.box.Append("0040  AB CD\r\n0050  EF");
    shown.box.Focus();
    ASSERT_FALSE(testsupport::HorizontalBarShown(shown.box));
    testsupport::SetClipboard(std::string(400, 'A'));
    testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "v"});
    testsupport::ProcessEvents();
    EXPECT_TRUE(testsupport::HorizontalBarShown(shown.box)) << "pasted";
    testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "z"});
    testsupport::ProcessEvents();
    EXPECT_EQ(shown.box.Text(), "0040  AB CD\r\n0050  EF");
    EXPECT_FALSE(testsupport::HorizontalBarShown(shown.box)) << "undone";
    testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "z"});
    testsupport::ProcessEvents();
    EXPECT_TRUE(testsupport::HorizontalBarShown(shown.box)) << "undone again";
}

// Exactly the text, its line ends those of the platform's other programs.
TEST(ListingBox, ACopyOfEverythingIsExactlyTheText) {
    // Long enough that the copy is read from the box in several pieces, a CR LF among them.
    std::string longListing;
    for (int line = 0; line < 3000; ++line) {
        longListing += (line > 0 ? "\r\n" : "") + std::to_string(line) + std::string(40, 'A');
    }
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"one line", "00400000  4D 5A "},
        {"an opening break kept, no break at the end", "\r\n0040  AB \r\n0050  CD "},
        {"a break at the end", "AB\r\nCD\r\n"},
        {"other characters than ASCII", "ダンプ\r\nリスト"},
        {"a long listing", longListing},
    };
    for (const auto& c : cases) {
        ShownBox shown;
        shown.box.SetText(c.text);
        SelectAllAndCopy(shown.box);
        EXPECT_EQ(testsupport::ClipboardText(), testsupport::AsCopied(shown.box.Text())) << c.what;
    }
}

TEST(ListingBox, ACopyOfPartOfTheTextIsThatPart) {
    // Everything but the last line and most of the one before: Ctrl+A, then Shift+Up.
    const std::string longLine(70000, 'A');
    const std::string longerLine(80000, 'B');
    const struct {
        const char* what;
        std::string text;
        std::string copied;
    } cases[] = {
        {"short lines", "AB\r\nCD\r\nEF", "AB\r\nCD"},
        {"less than half of a long text", longLine + "\r\n" + longerLine + "\r\nCD",
         longLine + "\r\nBB"},
        {"a character beyond U+FFFF where the copy is read in pieces",
         std::string(64 * 1024 - 1, 'A') + "\xF0\x9F\x98\x80" + "\r\n" + longerLine + "\r\nCD",
         std::string(64 * 1024 - 1, 'A') + "\xF0\x9F\x98\x80" + "\r\nBB"},
    };
    for (const auto& c : cases) {
        ShownBox shown;
        shown.box.SetText(c.text);
        testsupport::SetClipboard("");
        shown.box.Focus();
        testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "a"});
        testsupport::Press(testsupport::Key::Up, {.shift = true});
        testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "c"});
        EXPECT_EQ(testsupport::ClipboardText(), testsupport::AsCopied(c.copied)) << c.what;
    }
}

// What was copied stays on the clipboard as it was, whatever happens to the box before a paste
// takes it.
TEST(ListingBox, ACopyKeepsItsTextWhenTheBoxChangesAfterwards) {
    using testsupport::Key;
    const std::string before = "\r\n00400000  4D 5A \r\n00400010  90 00 ";
    const struct {
        const char* what;
        void (*change)(toolkit::RichTextBox&);
        std::string after;
    } cases[] = {
        {"set anew", [](toolkit::RichTextBox& box) { box.SetText("00400020  FF "); },
         "00400020  FF "},
        {"written anew while hidden",
         [](toolkit::RichTextBox& box) {
             box.SetVisible(false);
             box.Clear();
             box.Append("\r\n00400020  ");
             box.Append("EE ");
             box.SetVisible(true);
         },
         "\r\n00400020  EE "},
        {"its opening break dropped", [](toolkit::RichTextBox& box) { box.DropOpeningBreak(); },
         "00400000  4D 5A \r\n00400010  90 00 "},
        {"appended to while shown", [](toolkit::RichTextBox& box) { box.Append("77 "); },
         before + "77 "},
        {"the selection typed over", [](toolkit::RichTextBox&) { testsupport::Type("A"); }, "A"},
        {"the selection deleted", [](toolkit::RichTextBox&) { testsupport::Press(Key::Delete); },
         ""},
        {"the selection cut",
         [](toolkit::RichTextBox&) {
             testsupport::Press({Key::Letter, {.ctrl = true}, "x"});
         },
         ""},
    };
    for (const auto& c : cases) {
        ShownBox shown;
        shown.box.SetText(before);
        SelectAllAndCopy(shown.box);
        c.change(shown.box);
        ASSERT_EQ(shown.box.Text(), c.after) << c.what;
        EXPECT_EQ(testsupport::ClipboardText(), testsupport::AsCopied(before)) << c.what;
    }
}

TEST(ListingBox, TextIsUtf8) {
    ShownBox shown;
    shown.box.SetText("ダンプ\r\nリスト");
    EXPECT_EQ(shown.box.LineCount(), 2);
    EXPECT_EQ(shown.box.Text(), "ダンプ\r\nリスト");
}

}  // namespace

// The same text in gives the same text out on every back end, and a copy of all of it holds
// exactly that. A character cut at the end of a whole text is none (U+FFFD for each of its
// bytes, as for any byte that begins no character); one split between appends waits for its
// rest.
TEST(ListingBox, GivesBackWhatItWasWrittenOnEveryBackEnd) {
    const std::string kReplacement = "\xEF\xBF\xBD";
    const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600, a pair of surrogates in UTF-16
    const std::string a = "\xE3\x81\x82";          // あ
    const std::string tillFlush(64 * 1024 - 1, 'A');
    enum class Written { Whole, Hidden, Shown };
    struct Case {
        const char* what;
        Written written;
        std::vector<std::string> pieces;  // one SetText() for a whole text, else each Append()
        std::string text;
    };
    const Case cases[] = {
        {"a listing",
         Written::Whole,
         {"00400000  4D 5A \r\n00400010  90 00 "},
         "00400000  4D 5A \r\n00400010  90 00 "},
        {"characters of two, three and four bytes",
         Written::Whole,
         {"\xC3\xA9 " + a + " " + emoji},
         "\xC3\xA9 " + a + " " + emoji},
        {"a character cut at the end", Written::Whole, {"AB\xE3"}, "AB" + kReplacement},
        {"two bytes of three at the end",
         Written::Whole,
         {"AB\xE3\x81"},
         "AB" + kReplacement + kReplacement},
        {"bytes that begin no character",
         Written::Whole,
         {"A\xFF\x80"
          "B"},
         "A" + kReplacement + kReplacement + "B"},
        {"a surrogate, an overlong form, beyond U+10FFFF",
         Written::Whole,
         {"\xED\xA0\x80|\xC0\xAF|\xF4\x90\x80\x80"},
         kReplacement + kReplacement + kReplacement + "|" + kReplacement + kReplacement + "|" +
             kReplacement + kReplacement + kReplacement + kReplacement},
        {"a character beyond U+FFFF after 4095 others",
         Written::Whole,
         {std::string(4095, 'A') + emoji + "B"},
         std::string(4095, 'A') + emoji + "B"},
        {"a character split between appends",
         Written::Hidden,
         {"AB\xE3",
          "\x81\x82"
          "CD"},
         "AB" + a + "CD"},
        {"four bytes in three appends", Written::Hidden, {"\xF0", "\x9F\x98", "\x80"}, emoji},
        {"split where the gathered pieces go into the box",
         Written::Hidden,
         {tillFlush + "\xE3", "\x81\x82"},
         tillFlush + a},
        {"split at the end of the last append", Written::Hidden, {"AB\xE3"}, "AB"},
        {"split between appends to a shown box", Written::Shown, {"AB\xE3", "\x81\x82"}, "AB" + a},
        {"a CR LF split between appends to a shown box",
         Written::Shown,
         {"AB\r", "\nCD"},
         "AB\r\nCD"},
    };
    for (const Case& c : cases) {
        ShownBox shown;
        if (c.written == Written::Whole) {
            shown.box.SetText(c.pieces.front());
        } else {
            shown.box.SetVisible(c.written == Written::Shown);
            shown.box.Clear();
            for (const std::string& piece : c.pieces) {
                shown.box.Append(piece);
            }
            shown.box.SetVisible(true);
        }
        EXPECT_EQ(shown.box.Text(), c.text) << c.what;
        SelectAllAndCopy(shown.box);
        EXPECT_EQ(testsupport::ClipboardText(), testsupport::AsCopied(c.text)) << c.what;
    }
}

// A whole text has nothing more to come: what follows it is not the rest of its last character.
TEST(ListingBox, AppendsAfterAWholeTextDoNotMendItsCutCharacter) {
    ShownBox shown;
    shown.box.SetText("AB\xE3");
    shown.box.Append("\x81\x82");
    EXPECT_EQ(shown.box.Text(), "AB\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

// Pasted tabs, lone CRs and LFs and other control characters stay as they were pasted: a copy
// gives them back unchanged.
TEST(ListingBox, ACopyGivesBackPastedControlCharactersUnchanged) {
    const std::string pasted =
        "A\tB\rC\nD\x01"
        "E\x1f\x7f"
        "F";
    ShownBox shown;
    testsupport::SetClipboard(pasted);
    shown.box.Focus();
    testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "v"});
    EXPECT_EQ(shown.box.Text(), pasted);
    SelectAllAndCopy(shown.box);
    EXPECT_EQ(testsupport::ClipboardText(), pasted);
}
