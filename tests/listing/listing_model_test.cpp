// The listing box's model: its lines, its caret and selection, and the edits typed into it,
// over text that was set or appended and over the text of a dump.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing_model.h"

namespace {

using listing::ListingModel;
using Motion = ListingModel::Motion;

[[nodiscard]] ListingModel Holding(std::string_view text) {
    ListingModel listing;
    listing.SetText(text);
    return listing;
}

[[nodiscard]] std::vector<std::u16string> Lines(const ListingModel& listing) {
    std::vector<std::u16string> lines;
    for (std::size_t line = 0; line < listing.LineCount(); ++line) {
        lines.emplace_back(listing.Line(line));
    }
    return lines;
}

TEST(ListingModel, LinesEndAtLineFeedsWrittenInAnyPieces) {
    struct Case {
        const char* what;
        // Appended one by one; a character or break cut between two pieces has to come out whole.
        // E3 83, then 80 E3, then 83 B3 gives two characters of three bytes.
        std::vector<std::string> pieces;
        std::vector<std::u16string> lines;
    };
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
        ListingModel listing;
        std::string whole;
        for (const std::string& piece : c.pieces) {
            listing.Append(piece);
            whole += piece;
        }
        EXPECT_EQ(Lines(listing), c.lines) << c.what;
        // FF and F8 occur in no valid UTF-8, so they mark the cases whose bytes became U+FFFD and
        // cannot come back out as they went in.
        if (whole.find_first_of("\xF8\xFF") == std::string::npos) {
            EXPECT_EQ(listing.Text(), whole) << c.what;
        }
    }
}

// A whole text has nothing more to come, while appended pieces may still bring the rest.
TEST(ListingModel, ACharacterCutAtTheEndOfAWholeTextIsU_FFFD) {
    ListingModel listing = Holding("AB\xE3\x81");
    EXPECT_EQ(Lines(listing), (std::vector<std::u16string>{u"AB\uFFFD\uFFFD"}));
    EXPECT_EQ(listing.Text(), "AB\xEF\xBF\xBD\xEF\xBF\xBD");
    // The byte would have completed E3 81, but those two were already settled as a U+FFFD apiece;
    // it stands alone and becomes a third.
    listing.Append("\x82");
    EXPECT_EQ(listing.Text(), "AB\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(ListingModel, TheOpeningBreakIsDroppedOnceAndTheLinesFollow) {
    ListingModel listing = Holding("\r\nAB\r\nCD");
    // CD stands at 6 to 8. Dropping two units in front moves it to 4 to 6, and the selection has
    // to move along or it would lie past the end of the text.
    listing.Select(6, 8);
    listing.DropOpeningBreak();
    EXPECT_EQ(listing.Text(), "AB\r\nCD");
    EXPECT_EQ(Lines(listing), (std::vector<std::u16string>{u"AB", u"CD"}));
    EXPECT_EQ(listing.LineOf(4), 1u);
    EXPECT_EQ(listing.Selected(), u"CD");
    listing.DropOpeningBreak();
    EXPECT_EQ(listing.Text(), "AB\r\nCD");
}

TEST(ListingModel, TheWidestLineCountsFullWidthCharactersTwice) {
    ListingModel listing = Holding("ABC\r\nダンプ\r\nAB");
    EXPECT_EQ(listing.WidestColumns(), 6u);
    listing.Select(0, 0);
    // Ten digits go before ABC and make 13 columns, against 6 for three full-width characters;
    // half-width katakana, further down, count once.
    listing.ReplaceSelection(u"0123456789");
    EXPECT_EQ(listing.WidestColumns(), 13u);
    EXPECT_EQ(Holding("ｱｲｳ\r\nAB").WidestColumns(), 3u);
    // An undone edit takes its width away, and undone again brings it back.
    static_cast<void>(listing.Undo());
    EXPECT_EQ(listing.WidestColumns(), 6u);
    static_cast<void>(listing.Undo());
    EXPECT_EQ(listing.WidestColumns(), 13u);
}

TEST(ListingModel, TheCaretMovesByCharactersWordsLinesAndPages) {
    // Lines: "00 AB" at 0, "" at 7, "01 CD EF" at 9, "X" at 19.
    const std::string text = "00 AB\r\n\r\n01 CD EF\r\nX";
    struct Case {
        const char* what;
        std::size_t from;
        // Vertical motions keep the column as far as the target line reaches: up from 13, column
        // 4, lands at 7 on the empty line. Word motions pass over breaks and blank lines alike, so
        // right from 3 gives 9.
        Motion motion;
        std::size_t to;
    };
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
        ListingModel listing = Holding(text);
        listing.Select(c.from, c.from);
        listing.Move(c.motion, 2, false);
        EXPECT_EQ(listing.Caret(), c.to) << c.what;
        EXPECT_FALSE(listing.HasSelection()) << c.what;
    }
}

TEST(ListingModel, UpAndDownKeepTheColumnThroughShortLines) {
    ListingModel listing = Holding("ABCDEF\r\nA\r\nABCDEF");
    listing.Select(4, 4);
    listing.Move(Motion::Down, 1, false);
    // Column 4 does not exist on the line A, so the caret stops behind it, at 8 + 1. The wanted
    // column stays 4, and the next move down gives 11 + 4 = 15.
    EXPECT_EQ(listing.Caret(), 9u);
    listing.Move(Motion::Down, 1, false);
    EXPECT_EQ(listing.Caret(), 15u);
}

TEST(ListingModel, ShiftExtendsAndAPlainMoveCollapses) {
    ListingModel listing = Holding("ABCD\r\nEFGH");
    listing.Select(1, 1);
    listing.Move(Motion::Right, 1, true);
    listing.Move(Motion::Down, 1, true);
    EXPECT_EQ(listing.Anchor(), 1u);
    EXPECT_EQ(listing.Selected(), u"BCD\r\nEF");
    listing.Move(Motion::Left, 1, true);
    EXPECT_EQ(listing.Selected(), u"BCD\r\nE");
    // With a selection, a plain Left goes to its start and a plain Right to its end, with no
    // further step: 1 here, and 3 for the selection of 1 to 3 below.
    listing.Move(Motion::Left, 1, false);
    EXPECT_EQ(listing.Caret(), 1u);
    EXPECT_FALSE(listing.HasSelection());
    listing.Select(1, 3);
    listing.Move(Motion::Right, 1, false);
    EXPECT_EQ(listing.Caret(), 3u);
    EXPECT_FALSE(listing.HasSelection());
}

TEST(ListingModel, EndsAreKeptOffTheInsideOfABreakAndOfAPair) {
    ListingModel listing = Holding(
        "AB\r\nC\xF0\x9F\x98\x80"
        "D");
    // The units are A 0, B 1, CR 2, LF 3, C 4, the pair 5 and 6, D 7. Both 3 and 6 fall inside
    // something whole and go back to where it begins.
    listing.Select(3, 6);
    EXPECT_EQ(listing.Anchor(), 2u);
    EXPECT_EQ(listing.Caret(), 5u);
    listing.Select(5, 5);
    listing.Move(Motion::Right, 1, false);
    EXPECT_EQ(listing.Caret(), 7u);
    // Deleting takes the pair or the break as one: half a pair left behind would be no character.
    listing.DeleteBackward();
    EXPECT_EQ(listing.Text(), "AB\r\nCD");
    listing.Select(2, 2);
    listing.DeleteForward();
    EXPECT_EQ(listing.Text(), "ABCD");
}

TEST(ListingModel, DeletingToAMotionTakesTheSelectionOrUpToWhereTheMotionGoes) {
    const std::string text = "00400000  4D 5A-90\r\n00400010  FF";
    const struct {
        const char* what;
        Motion motion;
        // The first line has 18 units and its break at 18 and 19; the second begins at 20 and its
        // FF at 30. An anchor equal to the caret means no selection.
        std::size_t anchor;
        std::size_t caret;
        const char* left;
        std::size_t caretAfter;
    } cases[] = {
        {"to the line's end", Motion::LineEnd, 10, 10, "00400000  \r\n00400010  FF", 10},
        {"at the line's end the break stays", Motion::LineEnd, 18, 18,
         "00400000  4D 5A-90\r\n00400010  FF", 18},
        {"the last line's end", Motion::LineEnd, 30, 30, "00400000  4D 5A-90\r\n00400010  ", 30},
        {"a selection, whatever the motion", Motion::LineEnd, 12, 10,
         "00400000   5A-90\r\n00400010  FF", 10},
        {"to the next word", Motion::WordRight, 10, 10, "00400000  5A-90\r\n00400010  FF", 10},
    };
    for (const auto& c : cases) {
        ListingModel listing = Holding(text);
        listing.Select(c.anchor, c.caret);
        // A selection is removed and the motion ignored, so 12 back to 10 takes just 4D. Without
        // one, the text from the caret to the motion's target goes; at 18 LineEnd has nowhere to
        // go and nothing is removed.
        listing.DeleteTo(c.motion);
        EXPECT_EQ(listing.Text(), c.left) << c.what;
        EXPECT_EQ(listing.Caret(), c.caretAfter) << c.what;
        EXPECT_FALSE(listing.HasSelection()) << c.what;
    }
    // One undo brings the line back, the next takes it away again.
    ListingModel listing = Holding(text);
    listing.Select(10, 10);
    listing.DeleteTo(Motion::LineEnd);
    listing.Undo();
    EXPECT_EQ(listing.Text(), text);
    listing.Undo();
    EXPECT_EQ(listing.Text(), "00400000  \r\n00400010  FF");
}

TEST(ListingModel, AWordIsARunOfOneKind) {
    ListingModel listing = Holding("00400000  4D 5A\r\n-+-  x");
    // The run that holds the unit at the given position, from first up to but not including last.
    // Letters and digits are one kind, blanks another, and signs a third: 4D is one word, and so
    // is -+-.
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

TEST(ListingModel, EditsReplaceTheSelectionAndKeepTheLinesIndexed) {
    struct Case {
        const char* what;
        // A selection may run backwards: 9 to 2 removes the same units as 2 to 9 and leaves the
        // caret at 2.
        std::size_t anchor;
        std::size_t caret;
        std::u16string typed;
        std::string text;
        std::vector<std::u16string> lines;
        std::size_t caretAfter;
    };
    const Case cases[] = {
        {"typed into a line", 1, 1, u"F", "AFB\r\nCD\r\nEF", {u"AFB", u"CD", u"EF"}, 2},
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
        ListingModel listing = Holding("AB\r\nCD\r\nEF");
        listing.Select(c.anchor, c.caret);
        listing.ReplaceSelection(c.typed);
        EXPECT_EQ(listing.Text(), c.text) << c.what;
        EXPECT_EQ(Lines(listing), c.lines) << c.what;
        EXPECT_EQ(listing.Caret(), c.caretAfter) << c.what;
        EXPECT_FALSE(listing.HasSelection()) << c.what;
        // Finding each line again from its own start shows up a line start that an edit failed to
        // shift.
        for (std::size_t line = 0; line < listing.LineCount(); ++line) {
            EXPECT_EQ(listing.LineOf(listing.LineStart(line)), line) << c.what;
        }
    }

    // Text that ends in CR, put before a lone LF, makes a CR LF: the caret goes past it whole.
    ListingModel lone = Holding("A\nB");
    lone.Select(1, 1);
    lone.ReplaceSelection(u"X\r");
    EXPECT_EQ(lone.Text(), "AX\r\nB");
    // The insertion ends at 3, between the CR and the old LF, so the caret is put at 4 instead.
    EXPECT_EQ(lone.Caret(), 4u);
}

// The same edits made on a plain string, to hold the model's text against.
struct Reference {
    std::u16string text;
    void Replace(std::size_t from, std::size_t to, std::u16string_view with) {
        text.replace(from, to - from, with);
    }
    [[nodiscard]] std::vector<std::u16string> Lines() const {
        std::vector<std::u16string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find(u'\n', start)) != std::u16string::npos;
             start = end + 1) {
            // A CR is left out when it stands right before the LF on the same line. The test of
            // end against start comes first, or an LF that opens the text would read the unit
            // before it.
            const std::size_t stop = end > start && text[end - 1] == u'\r' ? end - 1 : end;
            lines.push_back(text.substr(start, stop - start));
        }
        // What follows the last LF is a line even when empty, which matches the model's count.
        lines.push_back(text.substr(start));
        return lines;
    }
};

std::string SomeHex(std::size_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (std::size_t i = 0; i < count; ++i) {
        // Sixteen neighbouring bytes differ in their first digit, as 5 and 16 share no factor, and
        // the second changes every 8 bytes, so the halves of a line differ as well: byte 0 is 10,
        // byte 8 is 91.
        hex += kDigits[(i * 5 + 1) & 0xF];
        hex += kDigits[(i >> 3) & 0xF];
    }
    return hex;
}

// Edits inside and across the lines of a dump keep every line where the text has it.
TEST(ListingModel, EditsOverADumpKeepItsLinesIndexed) {
    const std::string hex = SomeHex(256);
    ListingModel listing;
    listing.BeginDump(hex, 0x00400000, 8);
    listing.SetDumpWritten(256);
    listing.DropOpeningBreak();
    Reference reference;
    // Seeded from the model itself, unit by unit, so the checks below are about what the edits do,
    // not about how a dump is written.
    for (std::size_t at = 0; at < listing.Size(); ++at) {
        reference.text += listing.At(at);
    }
    struct Edit {
        const char* what;
        std::size_t anchor;
        std::size_t caret;
        std::u16string with;
    };
    // Made one after another on the same text, so a position counts in what the edits before it
    // have left. The dump begins with 958 units (16 lines of 60, less the opening break), and
    // 10000 means the end.
    const Edit edits[] = {
        {"a digit typed inside the first line", 12, 12, u"F"},
        {"a digit typed inside a later line", 200, 200, u"A"},
        {"a byte field deleted", 73, 76, u""},
        {"two lines joined", 58, 60, u""},
        {"lines pasted inside a line", 300, 300, u"X\r\nY\r\nZ"},
        {"a stretch across lines replaced", 400, 700, u"0"},
        {"typed on after the last typing", 401, 401, u"1"},
        {"at the very start", 0, 0, u"\r\n"},
        {"at the very end", 10000, 10000, u"\r\nEND"},
        {"everything from the middle on", 500, 10000, u""},
    };
    for (const Edit& edit : edits) {
        listing.Select(edit.anchor, edit.caret);
        // Select can move the ends it is given, as it brings 10000 back to the end of the text, so
        // the reference is changed at the ends the model reports.
        const std::size_t from = listing.SelectionStart();
        const std::size_t to = listing.SelectionEnd();
        listing.ReplaceSelection(edit.with);
        reference.Replace(from, to, edit.with);
        ASSERT_EQ(listing.Units(0, listing.Size()), reference.text) << edit.what;
        const std::vector<std::u16string> lines = reference.Lines();
        ASSERT_EQ(listing.LineCount(), lines.size()) << edit.what;
        for (std::size_t line = 0; line < lines.size(); ++line) {
            EXPECT_EQ(listing.Line(line), lines[line]) << edit.what << " line " << line;
            EXPECT_EQ(listing.LineOf(listing.LineStart(line)), line) << edit.what;
        }
        EXPECT_EQ(listing.Caret(), from + edit.with.size()) << edit.what;
    }
}

TEST(ListingModel, TypedCharactersAreEditsAndControlCharactersAreNot) {
    struct Case {
        const char* what;
        // Backspace is typed as 8 and Enter as CR, which goes in as CR LF and moves the caret by
        // two. A tab and 7F change nothing; deleting forward is DeleteForward's work.
        char32_t typed;
        std::string text;
        std::size_t caret;
    };
    const Case cases[] = {
        {"a digit", U'F', "ABF\r\nCD", 3},
        {"backspace", 8, "A\r\nCD", 1},
        {"enter breaks the line", U'\r', "AB\r\n\r\nCD", 4},
        {"a tab does nothing", U'\t', "AB\r\nCD", 2},
        {"delete does nothing", 0x7F, "AB\r\nCD", 2},
        {"beyond the BMP", U'\U0001F600', "AB\xF0\x9F\x98\x80\r\nCD", 4},
    };
    for (const Case& c : cases) {
        ListingModel listing = Holding("AB\r\nCD");
        listing.Select(2, 2);
        listing.Type(c.typed);
        EXPECT_EQ(listing.Text(), c.text) << c.what;
        EXPECT_EQ(listing.Caret(), c.caret) << c.what;
    }
}

TEST(ListingModel, UndoTakesBackTheLastEditAndAgainRedoesIt) {
    const std::string hex = SomeHex(32);
    ListingModel listing;
    listing.BeginDump(hex, 0x00400000, 8);
    listing.SetDumpWritten(32);
    listing.DropOpeningBreak();
    const std::string dumped = listing.Text();
    // Writing a dump is not an edit, so there is nothing to undo yet.
    EXPECT_FALSE(listing.CanUndo());

    listing.Select(10, 13);
    // Three units, 10 and its space, give way to two. The undo therefore removes 2 and inserts 3
    // at position 10, and the redo does the reverse.
    listing.ReplaceSelection(u"FF");
    const std::string edited = listing.Text();
    ASSERT_NE(edited, dumped);
    ASSERT_TRUE(listing.CanUndo());
    // Each undo says where it changed the text, for assistive technology to follow.
    const auto undone = listing.Undo();
    EXPECT_EQ(listing.Text(), dumped);
    EXPECT_EQ(listing.SelectionStart(), 10u);
    EXPECT_EQ(listing.SelectionEnd(), 13u);
    EXPECT_EQ(undone.at, 10u);
    EXPECT_EQ(undone.removed, 2u);
    EXPECT_EQ(undone.inserted, 3u);
    const auto redone = listing.Undo();
    EXPECT_EQ(listing.Text(), edited);
    EXPECT_EQ(redone.at, 10u);
    EXPECT_EQ(redone.removed, 3u);
    EXPECT_EQ(redone.inserted, 2u);

    // What the program writes cannot be undone, nor what was edited before it.
    listing.Append("77 ");
    EXPECT_FALSE(listing.CanUndo());
    listing.Undo();
    EXPECT_EQ(listing.Text(), edited + "77 ");
}

void TypeAll(ListingModel& listing, std::string_view typed) {
    for (const char c : typed) {
        // Through unsigned char, since a negative char would turn into a huge code point.
        // Backspace and CR in the string reach Type as the keys they stand for.
        listing.Type(static_cast<unsigned char>(c));
    }
}

// Measured on the system's multi-line edit box: what one undo takes back after each sequence of
// edits, and what it selects; a second undo does the edit again.
TEST(ListingModel, OneUndoTakesBackARunOfEditsAtOnePlaceAsTheEditBoxDoes) {
    struct Case {
        const char* what;
        const char* text;
        ListingModel::Position anchor;
        ListingModel::Position caret;
        void (*edits)(ListingModel&);
        const char* edited;
        const char* undone;
        // What is selected after the first undo, anchor to caret; equal values mean just a caret.
        ListingModel::Position undoneFrom;
        ListingModel::Position undoneTo;
    };
    const Case cases[] = {
        {"a run of typing", "", 0, 0, [](ListingModel& l) { TypeAll(l, "ABC12"); }, "ABC12", "", 0,
         0},
        {"typing goes on where it stopped, the caret moved away and back", "", 0, 0,
         [](ListingModel& l) {
             TypeAll(l, "AB");
             // Away and back leaves the caret at 2, where the run ended, so C still joins it.
             l.Move(Motion::Left, 1, false);
             l.Move(Motion::Right, 1, false);
             TypeAll(l, "C");
         },
         "ABC", "", 0, 0},
        {"typing elsewhere begins anew", "", 0, 0,
         [](ListingModel& l) {
             TypeAll(l, "AB");
             // Position 1 lies inside the run, neither its start nor its end, so X is an edit of
             // its own and undoing it leaves AB.
             l.Move(Motion::Left, 1, false);
             TypeAll(l, "X");
         },
         "AXB", "AB", 1, 1},
        {"typing before the run goes on with it", "XYZ", 3, 3,
         [](ListingModel& l) {
             TypeAll(l, "AB");
             // Two steps left reach 3, where the run began, and typing there still joins it; 0, in
             // the next case, lies outside.
             l.Move(Motion::Left, 1, false);
             l.Move(Motion::Left, 1, false);
             TypeAll(l, "Q");
         },
         "XYZQAB", "XYZ", 3, 3},
        {"typing at the line's start begins anew", "XYZ", 3, 3,
         [](ListingModel& l) {
             TypeAll(l, "AB");
             l.Move(Motion::LineStart, 1, false);
             TypeAll(l, "Q");
         },
         "QXYZAB", "XYZAB", 0, 0},
        {"Enter within a run", "", 0, 0, [](ListingModel& l) { TypeAll(l, "AB\rCD"); }, "AB\r\nCD",
         "", 0, 0},
        {"a run of Backspace", "ABCDEF", 4, 4, [](ListingModel& l) { TypeAll(l, "\b\b"); }, "ABEF",
         "ABCDEF", 2, 4},
        {"a run of Delete", "ABCDEF", 1, 1,
         [](ListingModel& l) {
             // Both deletes happen at 1, taking B and then C, and are kept as one removal of BC.
             l.DeleteForward();
             l.DeleteForward();
         },
         "ADEF", "ABCDEF", 1, 3},
        {"Delete then Backspace", "ABCDEF", 3, 3,
         [](ListingModel& l) {
             // D goes at 3, then C at 2; the two removals touch, so one undo puts CD back and
             // selects 2 to 4.
             l.DeleteForward();
             TypeAll(l, "\b");
         },
         "ABEF", "ABCDEF", 2, 4},
        {"Backspace after typing begins anew", "", 0, 0,
         [](ListingModel& l) { TypeAll(l, "ABC\b"); }, "AB", "ABC", 2, 3},
        {"Delete after typing begins anew", "", 0, 0,
         [](ListingModel& l) {
             // Removing text that the run itself typed is not joined to it, so the undo brings
             // back only the C.
             TypeAll(l, "ABC");
             l.Move(Motion::Left, 1, false);
             l.DeleteForward();
         },
         "AB", "ABC", 2, 3},
        {"typing after Backspace goes on", "ABCDEF", 4, 4,
         [](ListingModel& l) { TypeAll(l, "\bXY"); }, "ABCXYEF", "ABCDEF", 3, 4},
        {"typing over a selection", "HELLO", 1, 4, [](ListingModel& l) { TypeAll(l, "XY"); },
         "HXYO", "HELLO", 1, 4},
        {"a paste where typing stopped goes on", "", 0, 0,
         [](ListingModel& l) {
             TypeAll(l, "AB");
             l.ReplaceSelection(u"PQ");
         },
         "ABPQ", "", 0, 0},
        {"a cut after typing begins anew", "", 0, 0,
         [](ListingModel& l) {
             TypeAll(l, "ABCD");
             l.Select(1, 3);
             l.ReplaceSelection({});
         },
         "AD", "ABCD", 1, 3},
        {"the caret elsewhere when undoing", "XYZ", 3, 3,
         [](ListingModel& l) {
             TypeAll(l, "AB");
             l.Select(0, 0);
         },
         "XYZAB", "XYZ", 3, 3},
        {"typing where an undo took text away", "", 0, 0,
         [](ListingModel& l) {
             TypeAll(l, "AB");
             // The run goes on although its text is gone: the CD typed at the same place takes the
             // other side of the swap, and the undo puts AB back in its stead.
             l.Undo();
             TypeAll(l, "CD");
         },
         "CD", "AB", 0, 2},
        {"typing over what an undo brought back", "", 0, 0,
         [](ListingModel& l) {
             TypeAll(l, "AB");
             l.Undo();
             l.Undo();
             TypeAll(l, "CD");
         },
         "CD", "AB", 0, 2},
    };
    for (const Case& c : cases) {
        ListingModel listing = Holding(c.text);
        listing.Select(c.anchor, c.caret);
        c.edits(listing);
        ASSERT_EQ(listing.Text(), c.edited) << c.what;
        ASSERT_TRUE(listing.CanUndo()) << c.what;
        listing.Undo();
        EXPECT_EQ(listing.Text(), c.undone) << c.what;
        EXPECT_EQ(listing.Anchor(), c.undoneFrom) << c.what;
        EXPECT_EQ(listing.Caret(), c.undoneTo) << c.what;
        listing.Undo();
        EXPECT_EQ(listing.Text(), c.edited) << c.what << ", undone twice";
        EXPECT_EQ(listing.SelectionStart(), c.undoneFrom) << c.what << ", undone twice";
        // What the run put in comes back selected.
        const std::string edited = c.edited;
        // The run's text begins where the undone selection began, and its length follows from the
        // sizes. HELLO to HXYO gives 4 + 4 - 5 = 3, so XY is selected at 1 to 3. Bytes count as
        // units since these texts are ASCII.
        EXPECT_EQ(listing.SelectionEnd(), c.undoneTo + edited.size() - std::string(c.undone).size())
            << c.what << ", undone twice";
        EXPECT_TRUE(listing.CanUndo()) << c.what;
    }
}

}  // namespace
