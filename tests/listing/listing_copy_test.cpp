// What a copy of the listing holds: the text as it was when copied, made when first asked for.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "listing_model.h"

namespace {

using listing::ListingModel;

TEST(ListingCopy, HoldsTheTextAsItWasWhateverHappensAfterwards) {
    const struct {
        const char* what;
        void (*change)(ListingModel&, std::string& hex);
    } cases[] = {
        {"nothing", [](ListingModel&, std::string&) {}},
        {"set anew", [](ListingModel& model, std::string&) { model.SetText("AB"); }},
        {"emptied", [](ListingModel& model, std::string&) { model.Clear(); }},
        {"a new dump over other bytes",
         [](ListingModel& model, std::string& hex) {
             // Static, since the model goes on reading these bytes after the lambda has returned.
             static const std::string other(64, 'E');
             model.BeginDump(other, 0x00500000, 8);
             model.SetDumpWritten(32);
             // Overwrites the first dump's bytes in place once the model has turned to others: a
             // copy that still read them would now give 00 for each byte.
             hex.assign(hex.size(), '0');
         }},
        {"its opening break dropped",
         [](ListingModel& model, std::string&) { model.DropOpeningBreak(); }},
        {"appended to", [](ListingModel& model, std::string&) { model.Append("77 "); }},
        {"typed over", [](ListingModel& model, std::string&) { model.Type(U'A'); }},
        {"undone",
         [](ListingModel& model, std::string&) {
             // Typing replaces the selection, the first undo brings it back and the second does
             // the typing again, so the model ends up with the changed text.
             model.Type(U'A');
             model.Undo();
             model.Undo();
         }},
    };
    for (const auto& c : cases) {
        std::string hex = "4D5A9000030000000400000000FFFF00B8";
        ListingModel model;
        model.BeginDump(hex, 0x00400000, 8);
        model.SetDumpWritten(17);
        // Position 2 is just past the opening CR LF. Seventeen bytes make two lines, so the
        // selection holds a break of its own, and dropping the opening break moves it by two units
        // without changing what was copied.
        model.Select(2, model.Size());
        const std::string selected = model.Utf8(2, model.Size());
        const std::shared_ptr<listing::ListingCopy> copy = model.CopySelection();
        // Not made yet: the copy has to get its text out of the model before the change below
        // takes it away.
        EXPECT_FALSE(copy->Made()) << c.what;
        c.change(model, hex);
        EXPECT_EQ(copy->Utf8(), selected) << c.what;
        EXPECT_EQ(copy->Utf16(), std::u16string(selected.begin(), selected.end())) << c.what;
    }
}

TEST(ListingCopy, ASelectionCopiedAgainUnchangedIsTheSameCopy) {
    ListingModel model;
    model.SetText("AB\r\nCD");
    model.SelectAll();
    const auto first = model.CopySelection();
    // The same pointer, not just equal text: neither the selection nor the text has changed in
    // between.
    EXPECT_EQ(model.CopySelection(), first);
    EXPECT_TRUE(model.CopyPending());
    model.Select(0, 2);
    const auto part = model.CopySelection();
    EXPECT_NE(part, first);
    EXPECT_EQ(part->Utf8(), "AB");
    model.SelectAll();
    model.Type(U'F');
    model.SelectAll();
    // All is selected again, but the text is now F, so the earlier copy cannot stand for it and
    // keeps its own text.
    EXPECT_NE(model.CopySelection(), first);
    EXPECT_EQ(first->Utf8(), "AB\r\nCD");
    EXPECT_EQ(model.CopySelection()->Utf8(), "F");
    EXPECT_FALSE(model.CopyPending());
}

TEST(ListingCopy, OutlivesItsModel) {
    // Lives outside the block because the dump reads it; the copy is first asked for its text when
    // the model is gone.
    const std::string hex = "4D5A";
    std::shared_ptr<listing::ListingCopy> copy;
    {
        ListingModel model;
        model.BeginDump(hex, 0x00400000, 8);
        model.SetDumpWritten(2);
        model.DropOpeningBreak();
        model.SelectAll();
        copy = model.CopySelection();
    }
    EXPECT_EQ(copy->Utf8(), "00400000  4D 5A ");
}

// A pair is whole wherever the pieces of the text part its halves; a half alone is U+FFFD, in
// the copy's UTF-8 and in the units made again from it.
TEST(ListingCopy, LoneSurrogatesComeOutAsReplacementCharacters) {
    const std::string hex = "4D5A";
    const struct {
        const char* what;
        void (*write)(ListingModel&, const std::string& hex);
        // Literals are split before a B, which would otherwise be read as one more digit of the
        // hex escape.
        std::string utf8;
        std::u16string units;
    } cases[] = {
        {"a high surrogate between letters",
         [](ListingModel& model, const std::string&) {
             model.SetText("AB");
             model.Select(1, 1);
             model.ReplaceSelection(u"\xD83D");
         },
         "A\xEF\xBF\xBD"
         "B",
         u"A\uFFFDB"},
        {"a high surrogate before a dump's text",
         [](ListingModel& model, const std::string& hex) {
             model.BeginDump(hex, 0x00400000, 8);
             model.SetDumpWritten(2);
             model.Select(0, 0);
             model.ReplaceSelection(u"\xD83D");
         },
         "\xEF\xBF\xBD\r\n00400000  4D 5A ", u"\uFFFD\r\n00400000  4D 5A "},
        {"the halves of a pair typed in the other order",
         [](ListingModel& model, const std::string&) {
             model.SetText("AB");
             model.Select(1, 1);
             model.ReplaceSelection(u"\xDE00");
             // The caret went past the second half, so position 1 is selected again to put the
             // first half before it: D83D then DE00 is U+1F600, though two edits brought them.
             model.Select(1, 1);
             model.ReplaceSelection(u"\xD83D");
         },
         "A\xF0\x9F\x98\x80"
         "B",
         u"A\U0001F600B"},
    };
    for (const auto& c : cases) {
        ListingModel model;
        c.write(model, hex);
        model.SelectAll();
        const std::shared_ptr<listing::ListingCopy> copy = model.CopySelection();
        EXPECT_EQ(copy->Utf8(), c.utf8) << c.what;
        EXPECT_EQ(copy->Utf16(), c.units) << c.what;
    }
}

}  // namespace

namespace {

// What WriteUtf8 gives, its stretches joined.
std::string Written(const listing::ListingCopy& copy) {
    std::string text;
    copy.WriteUtf8([&text](std::string_view stretch) { text += stretch; });
    return text;
}

// Written a stretch at a time, a long copy is the text that Utf8() makes: a pair of surrogates
// where one stretch ends stays one character, a dump's text and its edits come whole, and a copy
// already made gives what it holds.
TEST(ListingCopy, WrittenAStretchAtATimeIsTheWholeText) {
    const std::string pair = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units
    std::vector<std::string> texts;
    // In UTF-16 units the first pair ends at 65536, lies across it, begins at it, and lies across
    // 131072; the last pair closes the text.
    for (const std::size_t before : {65534, 65535, 65536, 131071}) {
        texts.push_back(std::string(before, 'A') + pair + std::string(70000, 'b') + pair);
    }
    for (const std::string& text : texts) {
        ListingModel model;
        model.SetText(text);
        model.SelectAll();
        const auto copy = model.CopySelection();
        EXPECT_EQ(Written(*copy), text) << text.find(pair);
        // Makes the copy hold its text, so the second pass goes by that instead of the model.
        copy->Keep();
        EXPECT_EQ(Written(*copy), text) << text.find(pair) << ", made";
    }

    const std::string hex(2 * 32768, '7');
    ListingModel model;
    model.BeginDump(hex, 0x00400000, 8);
    model.SetDumpWritten(32768);
    // The dump is 2048 lines of 60 units, 122880 in all. One letter for two units well inside it
    // shifts what follows by one, so dump text stands on both sides of an edit.
    model.Select(70000, 70002);
    model.Type(U'A');
    model.SelectAll();
    const std::string whole = model.Utf8(0, model.Size());
    const auto copy = model.CopySelection();
    EXPECT_EQ(Written(*copy), whole);
    EXPECT_EQ(copy->Utf8(), whole);
}

}  // namespace
