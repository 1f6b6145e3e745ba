// The listing view's text: its lines, its caret and selection, and the edits typed into it.

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "failing_allocations.h"
#include "listing_text.h"

namespace {

using toolkit::ListingText;
using Motion = ListingText::Motion;

[[nodiscard]] ListingText Holding(std::string_view text) {
    ListingText listing;
    listing.SetText(text);
    return listing;
}

// Copies every line, so the result stays comparable after the listing has changed.
[[nodiscard]] std::vector<std::u16string> Lines(const ListingText& listing) {
    std::vector<std::u16string> lines;
    for (std::size_t line = 0; line < listing.LineCount(); ++line) {
        lines.emplace_back(listing.Line(line));
    }
    return lines;
}

// Feeds each text in pieces, because a break or a UTF-8 character may be cut anywhere between two
// Append calls. The listing has to carry the unfinished part over: E3 83 | 80 E3 | 83 B3 must
// still come out as two characters.
TEST(ListingText, LinesEndAtLineFeedsWrittenInAnyPieces) {
    struct Case {
        const char* what;
        std::vector<std::string> pieces;
        std::vector<std::u16string> lines;
    };
    // Even an empty listing has one line. Bytes that can't be decoded become U+FFFD one by one, so
    // F8 90 80 80 gives four of them.
    const Case cases[] = {
        {"nothing", {}, {u""}},
        {"one line", {"AB"}, {u"AB"}},
        {"CR LF joins", {"AB\r\nCD"}, {u"AB", u"CD"}},
        {"a break split between pieces", {"AB\r", "\nCD"}, {u"AB", u"CD"}},
        {"a break at the end opens a line", {"AB\r\n"}, {u"AB", u""}},
        {"a lone CR stays in its line", {"A\rB"}, {u"A\rB"}},
        {"a lone LF breaks", {"A\nB"}, {u"A", u"B"}},
        {"UTF-8 split between pieces", {"\xE3\x83", "\x80\xE3", "\x83\xB3"}, {u"ダン"}},
        {"UTF-8 whole", {"ダンプ\r\nリスト"}, {u"ダンプ", u"リスト"}},
        {"beyond the BMP", {"\xF0\x9F\x98\x80!"}, {u"\U0001F600!"}},
        {"bytes that are not UTF-8",
         {"A\xFF"
          "B"},
         {u"A\uFFFDB"}},
        {"a lead byte that begins no character",
         {"A\xF8\x90\x80\x80"
          "B"},
         {u"A\uFFFD\uFFFD\uFFFD\uFFFDB"}},
    };
    for (const Case& c : cases) {
        ListingText listing;
        std::string whole;
        for (const std::string& piece : c.pieces) {
            listing.Append(piece);
            whole += piece;
        }
        EXPECT_EQ(Lines(listing), c.lines) << c.what;
        // F8 and FF occur in no valid UTF-8, so they mark the cases whose bytes were replaced.
        // Those can't be turned back into the input; all the others must round-trip exactly.
        if (whole.find_first_of("\xF8\xFF") == std::string::npos) {
            EXPECT_EQ(listing.Text(), whole) << c.what;
        }
    }
}

TEST(ListingText, TheOpeningBreakIsDroppedOnceAndTheLinesFollow) {
    ListingText listing = Holding("\r\nAB\r\nCD");
    // Units 6 to 8 are "CD". Dropping the two units of the opening break must shift the selection
    // to 4 to 6 and the second line's start from 6 to 4.
    listing.Select(6, 8);
    listing.DropOpeningBreak();
    EXPECT_EQ(listing.Text(), "AB\r\nCD");
    EXPECT_EQ(Lines(listing), (std::vector<std::u16string>{u"AB", u"CD"}));
    EXPECT_EQ(listing.LineOf(4), 1u);
    EXPECT_EQ(listing.Selected(), u"CD");
    // The text now begins with "AB", so a second call finds no opening break and must leave the
    // later one alone.
    listing.DropOpeningBreak();
    EXPECT_EQ(listing.Text(), "AB\r\nCD");
}

// Three full-width characters take 6 columns, more than the 3 of "ABC". Ten digits put before
// "ABC" make that line the widest at 13. Half-width kana count once each, hence 3 in the last
// check.
TEST(ListingText, TheWidestLineCountsFullWidthCharactersTwice) {
    ListingText listing = Holding("ABC\r\nダンプ\r\nAB");
    EXPECT_EQ(listing.WidestColumns(), 6u);
    listing.Select(0, 0);
    listing.ReplaceSelection(u"0123456789");
    EXPECT_EQ(listing.WidestColumns(), 13u);
    EXPECT_EQ(Holding("ｱｲｳ\r\nAB").WidestColumns(), 3u);
}

TEST(ListingText, TheCaretMovesByCharactersWordsLinesAndPages) {
    // Lines: "00 AB" at 0, "" at 7, "01 CD EF" at 9, "X" at 19.
    const std::string text = "00 AB\r\n\r\n01 CD EF\r\nX";
    struct Case {
        const char* what;
        std::size_t from;
        Motion motion;
        std::size_t to;
    };
    // Positions count UTF-16 units, and a CR LF takes two of them though the caret crosses it in
    // one step. For example, 13 is column 4 of the line at 9: Up lands on 7 because the line above
    // is empty, and Down on 20, the end of "X".
    const Case cases[] = {
        {"right over a break", 5, Motion::Right, 7},
        {"left over a break", 7, Motion::Left, 5},
        {"left at the start", 0, Motion::Left, 0},
        {"right at the end", 20, Motion::Right, 20},
        {"up keeps the column", 13, Motion::Up, 7},
        {"down into a shorter line", 13, Motion::Down, 20},
        {"up from the first line", 2, Motion::Up, 2},
        {"down from the last line", 19, Motion::Down, 19},
        {"page down by two", 2, Motion::PageDown, 11},
        {"page up past the start", 13, Motion::PageUp, 4},
        {"line start", 13, Motion::LineStart, 9},
        {"line end", 10, Motion::LineEnd, 17},
        {"text start", 13, Motion::TextStart, 0},
        {"text end", 3, Motion::TextEnd, 20},
        {"word right", 9, Motion::WordRight, 12},
        {"word right across lines", 3, Motion::WordRight, 9},
        {"word left", 14, Motion::WordLeft, 12},
        {"word left across lines", 9, Motion::WordLeft, 3},
    };
    for (const Case& c : cases) {
        // A fresh listing for each case keeps a column remembered by one vertical move from
        // affecting the next.
        ListingText listing = Holding(text);
        listing.Select(c.from, c.from);
        // The 2 is the page height in lines: PageDown goes from 2 to 11, two lines on in the same
        // column, while Up and Down still move by one.
        listing.Move(c.motion, 2, false);
        EXPECT_EQ(listing.Caret(), c.to) << c.what;
        EXPECT_FALSE(listing.HasSelection()) << c.what;
    }
}

// The caret starts in column 4. The middle line has only one character, so the caret is held at
// its end, 9; the next move must return to column 4, which is 11 + 4 = 15, rather than stay in
// column 1.
TEST(ListingText, UpAndDownKeepTheColumnThroughShortLines) {
    ListingText listing = Holding("ABCDEF\r\nA\r\nABCDEF");
    listing.Select(4, 4);
    listing.Move(Motion::Down, 1, false);
    EXPECT_EQ(listing.Caret(), 9u);
    listing.Move(Motion::Down, 1, false);
    EXPECT_EQ(listing.Caret(), 15u);
}

TEST(ListingText, ShiftExtendsAndAPlainMoveCollapses) {
    ListingText listing = Holding("ABCD\r\nEFGH");
    listing.Select(1, 1);
    listing.Move(Motion::Right, 1, true);
    // The caret went from 1 to 2, so Down reaches column 2 of the line at 6, which is 8, and the
    // anchor stays at 1.
    listing.Move(Motion::Down, 1, true);
    EXPECT_EQ(listing.Anchor(), 1u);
    EXPECT_EQ(listing.Selected(), u"BCD\r\nEF");
    listing.Move(Motion::Left, 1, true);
    EXPECT_EQ(listing.Selected(), u"BCD\r\nE");
    // A plain move with a selection goes to the selection's edge on that side instead of stepping
    // from the caret: Left gives 1 and not 6, and below, Right gives 3 and not 4.
    listing.Move(Motion::Left, 1, false);
    EXPECT_EQ(listing.Caret(), 1u);
    EXPECT_FALSE(listing.HasSelection());
    listing.Select(1, 3);
    listing.Move(Motion::Right, 1, false);
    EXPECT_EQ(listing.Caret(), 3u);
    EXPECT_FALSE(listing.HasSelection());
}

TEST(ListingText, EndsAreKeptOffTheInsideOfABreakAndOfAPair) {
    // The literal is split because D is a hex digit and would otherwise be read as part of the
    // escape before it.
    ListingText listing = Holding(
        "AB\r\nC\xF0\x9F\x98\x80"
        "D");
    // CR LF lies at 2 and 3, and the surrogate pair at 5 and 6. Position 3 is inside the break and
    // 6 inside the pair, so both ends are pulled back to where these begin.
    listing.Select(3, 6);
    EXPECT_EQ(listing.Anchor(), 2u);
    EXPECT_EQ(listing.Caret(), 5u);
    listing.Select(5, 5);
    listing.Move(Motion::Right, 1, false);
    EXPECT_EQ(listing.Caret(), 7u);
    // One deletion takes both units of the pair, and the forward one below takes CR and LF
    // together; half of either must not remain.
    listing.DeleteBackward();
    EXPECT_EQ(listing.Text(), "AB\r\nCD");
    listing.Select(2, 2);
    listing.DeleteForward();
    EXPECT_EQ(listing.Text(), "ABCD");
}

// Letters and digits, blanks, and punctuation each form runs of their own. The pairs are
// half-open: position 9 lies in the blanks from 8 up to 10. The word at 14 ends at 15, before the
// line break.
TEST(ListingText, AWordIsARunOfOneKind) {
    ListingText listing = Holding("00400000  4D 5A\r\n-+-  x");
    struct Case {
        std::size_t at;
        std::size_t first;
        std::size_t last;
    };
    const Case cases[] = {{3, 0, 8},    {9, 8, 10},   {11, 10, 12},
                          {14, 13, 15}, {18, 17, 20}, {22, 22, 23}};
    for (const Case& c : cases) {
        EXPECT_EQ(listing.WordAt(c.at), std::make_pair(c.first, c.last)) << c.at;
    }
}

TEST(ListingText, EditsReplaceTheSelectionAndKeepTheLinesIndexed) {
    struct Case {
        const char* what;
        std::size_t anchor;
        std::size_t caret;
        std::u16string typed;
        std::string text;
        std::vector<std::u16string> lines;
        std::size_t caretAfter;
    };
    // All cases start from "AB", "CD" and "EF" at 0, 4 and 8. The caret ends just after the typed
    // text, counted from the lower end of the selection: six units pasted at 6 give 12, and the
    // backward selection from 9 to 2 gives 2.
    const Case cases[] = {
        {"typed into a line", 1, 1, u"F", "AFB\r\nCD\r\nEF", {u"AFB", u"CD", u"EF"}, 2},
        {"deleted inside a line", 4, 5, u"", "AB\r\nD\r\nEF", {u"AB", u"D", u"EF"}, 4},
        {"a part of a line replaced by more",
         0,
         1,
         u"XYZ",
         "XYZB\r\nCD\r\nEF",
         {u"XYZB", u"CD", u"EF"},
         3},
        {"a selection across a break replaced", 1, 5, u"0", "A0D\r\nEF", {u"A0D", u"EF"}, 2},
        {"pasted breaks",
         6,
         6,
         u"1\r\n2\r\n",
         "AB\r\nCD1\r\n2\r\n\r\nEF",
         {u"AB", u"CD1", u"2", u"", u"EF"},
         12},
        {"all removed", 0, 10, u"", "", {u""}, 0},
        {"selected backwards", 9, 2, u"", "ABF", {u"ABF"}, 2},
    };
    for (const Case& c : cases) {
        ListingText listing = Holding("AB\r\nCD\r\nEF");
        listing.Select(c.anchor, c.caret);
        listing.ReplaceSelection(c.typed);
        EXPECT_EQ(listing.Text(), c.text) << c.what;
        EXPECT_EQ(Lines(listing), c.lines) << c.what;
        EXPECT_EQ(listing.Caret(), c.caretAfter) << c.what;
        EXPECT_FALSE(listing.HasSelection()) << c.what;
        // Compares the line starts with the lookup by position, so a start left unshifted by the
        // edit shows up even where the text is right.
        for (std::size_t line = 0; line < listing.LineCount(); ++line) {
            EXPECT_EQ(listing.LineOf(listing.LineStart(line)), line) << c.what;
        }
    }

    // Text that ends in CR, put before a lone LF, makes a CR LF: the caret goes past it whole.
    ListingText lone = Holding("A\nB");
    lone.Select(1, 1);
    // Two units typed at 1 would put the caret at 3, between CR and LF.
    lone.ReplaceSelection(u"X\r");
    EXPECT_EQ(lone.Text(), "AX\r\nB");
    EXPECT_EQ(lone.Caret(), 4u);
}

TEST(ListingText, ALongListingKeepsLittleRoomToSpare) {
    ListingText listing;
    const std::string line = "\r\n00400000  4D 5A 90 00 03 00 00 00 04 00 00 00 FF FF 00 00 ";
    for (int i = 0; i < 100000; ++i) {
        // The first 12 units are the break, eight address digits and two blanks; sixteen fields of
        // three follow, 60 units a line. The many small appends make the storage grow step by
        // step, which is where excess room would build up.
        listing.Append(line.substr(0, 12));
        for (std::size_t field = 12; field < line.size(); field += 3) {
            listing.Append(line.substr(field, 3));
        }
    }
    const std::size_t units = line.size() * 100000;
    ASSERT_EQ(listing.Size(), units);
    // Each appended line opens with its break, so the empty line before the first one counts as
    // well.
    EXPECT_EQ(listing.LineCount(), 100001u);
    // The text and its index, with a quarter to spare at most.
    const std::size_t least = units * sizeof(char16_t) + 100001 * sizeof(std::size_t);
    EXPECT_LE(listing.BytesHeld(), least + least / 4 + 2 * 4096 * sizeof(std::size_t));
    listing.Clear();
    // One index entry remains, for the single empty line; the text's block must have been given
    // up.
    EXPECT_EQ(listing.BytesHeld(), sizeof(std::size_t) * 1);
}

// A change whose memory cannot be had throws and leaves the text, its lines and its caret as
// they were, whichever of its blocks ran short.
TEST(ListingText, AChangeThatCannotHaveItsMemoryLeavesTheTextAsItWas) {
    struct Case {
        const char* what;
        std::function<void(ListingText&)> change;
    };
    const std::string longPiece(8192, '0');
    const Case cases[] = {
        {"a piece longer than the room held", [&](ListingText& text) { text.Append(longPiece); }},
        {"a piece of more lines than the line index holds",
         [](ListingText& text) { text.Append("\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6"); }},
        {"lines pasted over a selection",
         [](ListingText& text) { text.ReplaceSelection(u"\r\n\r\n\r\n\r\n\r\n\r\n"); }},
        {"emptied", [](ListingText& text) { text.Clear(); }},
    };
    for (const Case& c : cases) {
        ListingText text;
        // Room enough for the units of every change but the first, and for two lines only.
        text.Reserve(64, 1);
        // This holds 26 units in two lines. The six-break append adds 18 and the paste a net 10,
        // both within 64, so in those cases it is the line index that has to grow.
        text.Append("00400000  4D\r\n00400010  5A");
        // A selection that isn't empty keeps anchor and caret apart, so a change to either is
        // noticed.
        text.Select(2, 4);
        const std::string before = text.Text();
        const std::vector<std::u16string> lines = Lines(text);
        const std::size_t caret = text.Caret();
        const std::size_t anchor = text.Anchor();
        {
            // The inner scope ends before the checks, which build strings and vectors and so need
            // memory themselves.
            const testsupport::FailingAllocations failing(1);
            EXPECT_THROW(c.change(text), std::bad_alloc) << c.what;
        }
        EXPECT_EQ(text.Text(), before) << c.what;
        EXPECT_EQ(Lines(text), lines) << c.what;
        EXPECT_EQ(text.Caret(), caret) << c.what;
        EXPECT_EQ(text.Anchor(), anchor) << c.what;
        // The same listing must still be usable after the failure: one more break now succeeds and
        // makes three lines.
        text.Append("\r\n00400020  90");
        EXPECT_EQ(text.LineCount(), 3u) << c.what;
    }
}

}  // namespace
