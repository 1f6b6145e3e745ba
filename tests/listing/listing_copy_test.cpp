// What a copy of the listing holds: the text as it was when copied, made when first asked for.

#include <gtest/gtest.h>

#include <memory>
#include <string>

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
             static const std::string other(64, 'E');
             model.BeginDump(other, 0x00500000, 8);
             model.SetDumpWritten(32);
             hex.assign(hex.size(), '0');
         }},
        {"its opening break dropped",
         [](ListingModel& model, std::string&) { model.DropOpeningBreak(); }},
        {"appended to", [](ListingModel& model, std::string&) { model.Append("77 "); }},
        {"typed over", [](ListingModel& model, std::string&) { model.Type(U'A'); }},
        {"undone",
         [](ListingModel& model, std::string&) {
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
        model.Select(2, model.Size());
        const std::string selected = model.Utf8(2, model.Size());
        const std::shared_ptr<listing::ListingCopy> copy = model.CopySelection();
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
    EXPECT_EQ(model.CopySelection(), first);
    EXPECT_TRUE(model.CopyPending());
    model.Select(0, 2);
    const auto part = model.CopySelection();
    EXPECT_NE(part, first);
    EXPECT_EQ(part->Utf8(), "AB");
    model.SelectAll();
    model.Type(U'F');
    model.SelectAll();
    EXPECT_NE(model.CopySelection(), first);
    EXPECT_EQ(first->Utf8(), "AB\r\nCD");
    EXPECT_EQ(model.CopySelection()->Utf8(), "F");
    EXPECT_FALSE(model.CopyPending());
}

TEST(ListingCopy, OutlivesItsModel) {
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
