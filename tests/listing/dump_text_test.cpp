// A dump's text in the model is, character for character, what the listing writer writes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing_model.h"
#include "listing_writer.h"

namespace {

using listing::ListingModel;

// The reference side: it leaves TakeBlock and Written as the base has them and gathers what
// arrives through Append, so the text held against the model is the writer's own. Dropping the
// opening break takes one CR LF from the front and does nothing when there is none.
struct StringSink final : view::ListingSink {
    std::string text;
    void Append(std::string_view more) override { text += more; }
    void SetEmpty() override { text.clear(); }
    void DropOpeningBreak() override {
        if (text.starts_with("\r\n")) {
            text.erase(0, 2);
        }
    }
};

// Hex text of `count` bytes, all sixteen digits among them.
std::string SomeHex(std::size_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (std::size_t i = 0; i < count; ++i) {
        // Seven shares no factor with sixteen, so sixteen bytes in a row have sixteen different
        // first digits, while the second digit is the row's number modulo 16. Byte 0 is 30, byte 1
        // is A0 and byte 16 is 31, so a byte shown in the wrong place would be noticed.
        hex += kDigits[(i * 7 + 3) & 0xF];
        hex += kDigits[(i >> 4) & 0xF];
    }
    return hex;
}

// The model as the dump window's listing box takes a listing: the block once, then the count.
struct ModelSink final : view::ListingSink {
    explicit ModelSink(ListingModel& model) : model(model) {}
    void Append(std::string_view more) override { model.Append(more); }
    void SetEmpty() override { model.Clear(); }
    void DropOpeningBreak() override { model.DropOpeningBreak(); }
    // True says that the block was taken; after that only the count goes into the model. The model
    // reads the caller's hex text, which therefore has to live on unchanged while the dump is
    // shown.
    bool TakeBlock(std::string_view hex, std::uint64_t start, int digits) override {
        model.BeginDump(hex, start, digits);
        return true;
    }
    // The count is the total so far, not what was added since the last call.
    void Written(std::int64_t bytes) override {
        model.SetDumpWritten(static_cast<std::size_t>(bytes));
    }
    ListingModel& model;
};

// Splits at CR LF and adds what follows the last break even when it is empty, so an empty text is
// one empty line, as in the model. Widening byte by byte is enough because a dump is plain ASCII.
std::vector<std::u16string> LinesOf(const std::string& text) {
    std::vector<std::u16string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.emplace_back(text.begin() + static_cast<std::ptrdiff_t>(start),
                           text.begin() + static_cast<std::ptrdiff_t>(end));
    }
    lines.emplace_back(text.begin() + static_cast<std::ptrdiff_t>(start), text.end());
    return lines;
}

TEST(DumpText, IsWhatTheListingWriterWrites) {
    struct Case {
        const char* what;
        std::uint64_t start;
        std::int32_t count;
        std::size_t hexBytes;
        int stopAfter;  // the byte after which a cancel is seen, or -1
        ProcessOperation::AddressDigits digits = ProcessOperation::AddressDigits::Eight;
    };
    constexpr auto kTwelve = ProcessOperation::AddressDigits::Twelve;
    const Case cases[] = {
        {"the default dump", 0x00400000, 1024, 1024, -1},
        {"twice as many", 0x00400000, 2048, 2048, -1},
        {"the last start address", 0x7FFFFBF0, 1024, 1024, -1},
        {"addresses past the top wrap", 0xFFFFFFC0, 1024, 1024, -1},
        {"cancelled after the first byte", 0x00400000, 1024, 1024, 0},
        {"cancelled at a line's end", 0x00400000, 1024, 1024, 15},
        {"cancelled after a line's first byte", 0x00400000, 1024, 1024, 16},
        {"cancelled inside a line", 0x00400000, 1024, 1024, 100},
        {"cancelled after the last byte", 0x00400000, 1024, 1024, 1023},
        {"nothing to write", 0x00400000, 0, 0, -1},
        {"a count that is no multiple of 16", 0x00400000, 21, 21, -1},
        {"a count beyond the hex text", 0x00400000, 1024, 40, -1},
        {"twelve digits", 0x7FF612340000, 1024, 1024, -1, kTwelve},
        {"twelve digits, cancelled inside a line", 0x7FF612340000, 1024, 1024, 100, kTwelve},
    };
    for (const Case& c : cases) {
        const std::string hex = SomeHex(c.hexBytes);
        StringSink sink;
        int byte = 0;
        // Calls of the callback are counted from 0, and the one whose number is stopAfter answers
        // true; -1 is never reached, so those cases run to the end.
        const view::ListingEnd end = view::WriteListing(
            sink, c.start, hex, c.count, [&] { return byte++ == c.stopAfter; }, c.digits);

        ListingModel model;
        model.SetText("an old listing");
        ModelSink modelSink(model);
        modelSink.SetEmpty();
        int modelByte = 0;
        EXPECT_EQ(view::WriteListing(
                      modelSink, c.start, hex, c.count, [&] { return modelByte++ == c.stopAfter; },
                      c.digits),
                  end)
            << c.what;

        ASSERT_EQ(model.Text(), sink.text) << c.what;
        const std::vector<std::u16string> lines = LinesOf(sink.text);
        ASSERT_EQ(model.LineCount(), lines.size()) << c.what;
        std::size_t start = 0;
        for (std::size_t line = 0; line < lines.size(); ++line) {
            EXPECT_EQ(model.LineStart(line), start) << c.what << " line " << line;
            EXPECT_EQ(model.Line(line), lines[line]) << c.what << " line " << line;
            // The position right behind a line's last character, where its break or the end of the
            // text stands, still belongs to that line.
            EXPECT_EQ(model.LineOf(start + lines[line].size()), line) << c.what;
            start += lines[line].size() + 2;
        }
        // Steps of 7 share no factor with the 60 or 64 characters of a full line and its break, so
        // the starts drift through the columns; a full 131 characters reach over at least two
        // breaks.
        for (std::size_t at = 0; at < sink.text.size(); at += 7) {
            EXPECT_EQ(model.At(at), static_cast<char16_t>(sink.text[at])) << c.what << " at " << at;
            const std::size_t to = std::min(sink.text.size(), at + 131);
            EXPECT_EQ(model.Utf8(at, to), sink.text.substr(at, to - at)) << c.what;
        }
    }
}

TEST(DumpText, WrittenAtOnceIsWrittenByteByByte) {
    const std::string hex = SomeHex(1000);
    ListingModel byByte;
    byByte.BeginDump(hex, 0x00400000, 8);
    for (std::size_t i = 1; i <= 1000; ++i) {
        byByte.SetDumpWritten(i);
    }
    ListingModel atOnce;
    atOnce.BeginDump(hex, 0x00400000, 8);
    atOnce.SetDumpWritten(1000);
    EXPECT_EQ(atOnce.Text(), byByte.Text());
    // Eight digits, two spaces and sixteen times three characters make 58; the last line, with 8
    // bytes, is shorter.
    EXPECT_EQ(atOnce.WidestColumns(), 58u);
}

TEST(DumpText, TheAddressDigitsAreData) {
    const std::string hex = SomeHex(32);
    ListingModel model;
    model.BeginDump(hex, 0x7FF612340000, 12);
    model.SetDumpWritten(17);
    model.DropOpeningBreak();
    ASSERT_EQ(model.LineCount(), 2u);
    EXPECT_EQ(model.Line(0).substr(0, 17), u"7FF612340000  30 ");
    EXPECT_EQ(model.Line(0).size(), 12u + 2 + 48);
    EXPECT_EQ(model.Line(1).substr(0, 14), u"7FF612340010  ");
    EXPECT_EQ(model.WidestColumns(), 62u);
}

TEST(DumpText, HoldsNoTextOfItsOwn) {
    const std::string hex = SomeHex(65536);
    ListingModel model;
    model.BeginDump(hex, 0x00400000, 8);
    for (std::size_t i = 1; i <= 65536; ++i) {
        model.SetDumpWritten(i);
    }
    model.DropOpeningBreak();
    // 65536 bytes are 4096 lines of 58 characters and a two-character break, less the opening
    // break that was dropped: 245758 in all, which the model gives while holding under 1 KiB
    // itself.
    EXPECT_EQ(model.Size(), 4096u * 60 - 2);
    EXPECT_LT(model.BytesHeld(), 1024u);
}

}  // namespace
