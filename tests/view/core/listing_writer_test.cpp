// The listing format and the two ways a listing ends, written into a plain string.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing_writer.h"

using view::ListingEnd;
using view::WriteListing;

namespace {

// Keeps the listing as one string. TakeBlock and Written are left to the base class, so the text
// arrives through Append. It starts out non-empty, and the tests that compare it call SetEmpty
// first.
struct StringSink final : view::ListingSink {
    std::string text = "old listing";
    void Append(std::string_view more) override { text += more; }
    void SetEmpty() override { text.clear(); }
    void DropOpeningBreak() override {
        // With position 0, rfind can match only at the very start, so breaks between lines stay
        // and an empty text is left alone.
        if (text.rfind("\r\n", 0) == 0) {
            text.erase(0, 2);
        }
    }
};

// Hex text of `count` bytes whose value is their index, modulo 256.
std::string CountingHex(std::size_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (std::size_t i = 0; i < count; ++i) {
        // The high half goes first, and the masks make the value wrap: index 26 gives "1A", and
        // index 256 gives "00" again.
        hex += kDigits[(i >> 4) & 0xF];
        hex += kDigits[i & 0xF];
    }
    return hex;
}

// Splits at CR LF. What follows the last break is kept as a line too, so an empty text gives one
// empty line, and an opening break gives an empty first line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

// `stopAfter` is the zero-based index of the byte to stop after. The callback compares the old
// value of `written`, which counts up from 0, so the default of -1 never matches and the listing
// runs to its end.
std::string Write(std::uint32_t start, std::int32_t count, int stopAfter = -1) {
    StringSink sink;
    sink.SetEmpty();
    int written = 0;
    // A negative count cast to std::size_t would become a huge length, so no hex is made for it,
    // while the writer still gets the count as passed.
    WriteListing(sink, start, CountingHex(count > 0 ? static_cast<std::size_t>(count) : 0), count,
                 [&] { return written++ == stopAfter; });
    return sink.text;
}

TEST(ListingWriter, TheDefaultDumpHasSixtyFourFullLines) {
    const std::string text = Write(0x00400000, 1024);
    // A line is 8 digits, 2 spaces and 16 fields of 3 characters, 58 in all. A completed listing
    // has breaks between its lines and none around them, so 64 lines have 63 breaks.
    EXPECT_EQ(text.size(), 64u * 58 + 63 * 2);
    const auto lines = Lines(text);
    ASSERT_EQ(lines.size(), 64u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.size(), 58u);
        EXPECT_EQ(line.back(), ' ');
    }
    EXPECT_EQ(lines.front(), "00400000  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ");
    EXPECT_EQ(lines[10].substr(0, 10), "004000A0  ");
    EXPECT_EQ(lines[10].substr(10, 6), "A0 A1 ");
    EXPECT_EQ(lines.back().substr(0, 8), "004003F0");
}

TEST(ListingWriter, LineAddressesFollowTheStartAndTheCount) {
    struct Case {
        std::uint32_t start;
        std::int32_t count;
        std::size_t lines;
        const char* last;
    };
    // The last address is the start plus 16 for each line before the last: 127 * 16 = 0x7F0 for
    // 2048 bytes, 3 * 16 = 0x30 for 64.
    const Case cases[] = {
        {0x00400000, 2048, 128, "004007F0"},
        {0x7FFFFBF0, 1024, 64, "7FFFFFE0"},
        {0x7FFFFFE0, 64, 4, "80000010"},  // past the signed range as unsigned addresses
        {0x00400000, 16, 1, "00400000"},
    };
    for (const Case& c : cases) {
        const auto lines = Lines(Write(c.start, c.count));
        EXPECT_EQ(lines.size(), c.lines) << c.last;
        EXPECT_EQ(lines.back().substr(0, 8), c.last);
    }
}

// Writes a whole listing at a chosen address width. The count is cast without a test, so it must
// not be negative.
std::string WriteAt(std::uint64_t start, std::int32_t count,
                    ProcessOperation::AddressDigits digits) {
    StringSink sink;
    sink.SetEmpty();
    WriteListing(
        sink, start, CountingHex(static_cast<std::size_t>(count)), count, [] { return false; },
        digits);
    return sink.text;
}

TEST(ListingWriter, TwelveDigitLinesStandFourCellsFurtherRight) {
    using ProcessOperation::AddressDigits;
    const std::string text = WriteAt(0x4321'0000'0000, 1024, AddressDigits::Twelve);
    const auto lines = Lines(text);
    ASSERT_EQ(lines.size(), 64u);
    // 12 digits, 2 spaces and 16 fields of 3 characters make 62.
    EXPECT_EQ(text.size(), 64u * 62 + 63 * 2);
    EXPECT_EQ(lines.front(), "432100000000  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F ");
    EXPECT_EQ(lines[10], "4321000000A0  A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF ");
    EXPECT_EQ(lines.back(), "4321000003F0  F0 F1 F2 F3 F4 F5 F6 F7 F8 F9 FA FB FC FD FE FF ");
    // A low address keeps its leading zeros; the byte columns are those of an 8-digit line,
    // four cells on.
    const auto low = Lines(WriteAt(0x00400000, 32, AddressDigits::Twelve));
    const auto narrow = Lines(WriteAt(0x00400000, 32, AddressDigits::Eight));
    ASSERT_EQ(low.size(), 2u);
    EXPECT_EQ(low[1], "000000400010  10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F ");
    EXPECT_EQ(low[1].substr(14), narrow[1].substr(10));
    // The last line of user space.
    const auto top = Lines(WriteAt(0x7FFF'FFFF'EC00, 1024, AddressDigits::Twelve));
    EXPECT_EQ(top.back().substr(0, 14), "7FFFFFFFEFF0  ");
}

TEST(ListingWriter, EightDigitLinesShowTheLastEightDigitsOfTheirAddress) {
    using ProcessOperation::AddressDigits;
    // The third line starts at 0xFFFFFFE0 + 32 = 0x100000000, nine digits long. At a width of
    // eight the leading 1 is not shown, and the addresses seem to start again from zero.
    const auto lines = Lines(WriteAt(0xFFFF'FFE0, 64, AddressDigits::Eight));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1].substr(0, 10), "FFFFFFF0  ");
    EXPECT_EQ(lines[2].substr(0, 10), "00000000  ");
    EXPECT_EQ(lines[3].substr(0, 10), "00000010  ");
}

TEST(ListingWriter, ACancelAfterByteIKeepsTheOpeningBreakAndEndsWithThatByte) {
    // The first byte, the last of a line, the first of the next, one inside a line, and the last
    // of the block, where a stop still counts as a cancel.
    for (const int i : {0, 15, 16, 100, 1023}) {
        StringSink sink;
        sink.SetEmpty();
        int written = 0;
        const ListingEnd end =
            WriteListing(sink, 0x00400000, CountingHex(1024), 1024, [&] { return written++ == i; });
        EXPECT_EQ(end, ListingEnd::Cancelled) << i;
        ASSERT_EQ(sink.text.substr(0, 2), "\r\n") << i;
        const auto lines = Lines(sink.text.substr(2));
        EXPECT_EQ(lines.size(), static_cast<std::size_t>(i / 16 + 1)) << i;
        // Past the 10 characters of address and spaces a byte takes 3. For i = 100 there are 7
        // lines, and the last holds 100 % 16 + 1 = 5 bytes.
        EXPECT_EQ((lines.back().size() - 10) / 3, static_cast<std::size_t>(i % 16 + 1)) << i;
        char lastField[4];
        std::snprintf(lastField, sizeof(lastField), "%02X ", i & 0xFF);
        EXPECT_EQ(lines.back().substr(lines.back().size() - 3), lastField) << i;
    }
}

TEST(ListingWriter, ACountBelowOneWritesNothing) {
    for (const std::int32_t count : {0, -1024}) {
        StringSink sink;
        sink.SetEmpty();
        int calls = 0;
        // The comma operator counts the call and then answers false, so the zero below proves that
        // the callback was not asked even once.
        EXPECT_EQ(WriteListing(sink, 0x00400000, "", count, [&] { return ++calls, false; }),
                  ListingEnd::Completed);
        EXPECT_EQ(sink.text, "");
        EXPECT_EQ(calls, 0);
    }
}

// A sink that makes the text from the block is told the count after each byte, and the listing
// ends as one written a piece at a time would.
TEST(ListingWriter, ASinkThatMakesTheTextIsToldTheCountAfterEveryByte) {
    // Returning true from TakeBlock means that this sink makes the text itself. The writer then
    // has to report through Written, and a piece of text sent to Append fails the test.
    struct CountingSink final : view::ListingSink {
        std::string block;
        std::uint64_t start = 0;
        int digits = 0;
        std::vector<std::int64_t> counts;
        int breaksDropped = 0;
        void Append(std::string_view) override { ADD_FAILURE() << "text appended"; }
        void SetEmpty() override {}
        void DropOpeningBreak() override { ++breaksDropped; }
        bool TakeBlock(std::string_view hex, std::uint64_t from, int addressDigits) override {
            block = hex;
            start = from;
            digits = addressDigits;
            return true;
        }
        void Written(std::int64_t bytes) override { counts.push_back(bytes); }
    };
    for (const int stopAfter : {-1, 0, 16, 1023}) {
        CountingSink sink;
        int byte = 0;
        // Two bytes more than the count asks for, which must not reach the sink.
        const std::string hex = CountingHex(1024) + "FFFF";
        const ListingEnd end =
            WriteListing(sink, 0x00400000, hex, 1024, [&] { return byte++ == stopAfter; });
        EXPECT_EQ(end, stopAfter < 0 ? ListingEnd::Completed : ListingEnd::Cancelled);
        EXPECT_EQ(sink.block, CountingHex(1024)) << "only the bytes to dump";
        EXPECT_EQ(sink.start, 0x00400000u);
        EXPECT_EQ(sink.digits, 8);
        const std::size_t written = stopAfter < 0 ? 1024 : static_cast<std::size_t>(stopAfter) + 1;
        ASSERT_EQ(sink.counts.size(), written) << stopAfter;
        EXPECT_EQ(sink.counts.back(), static_cast<std::int64_t>(written)) << stopAfter;
        // A completed listing drops its opening break once. A cancelled one keeps it, even where
        // the stop comes after the last byte, 1023.
        EXPECT_EQ(sink.breaksDropped, stopAfter < 0 ? 1 : 0) << stopAfter;
    }
}

// Where only some asks can stop the writing, the bytes up to the next of them go as one run: the
// sink is told the count once a run, each run as long as the pace lets it be and never past the
// block, and a stop after a run ends the listing there. A sink that is appended the text is still
// asked about after every byte.
TEST(ListingWriter, WritesTheBytesUpToTheNextAskThatCanStopItAsOneRun) {
    struct CountingSink final : view::ListingSink {
        std::vector<std::int64_t> counts;
        int breaksDropped = 0;
        void Append(std::string_view) override { ADD_FAILURE() << "text appended"; }
        void SetEmpty() override {}
        void DropOpeningBreak() override { ++breaksDropped; }
        bool TakeBlock(std::string_view, std::uint64_t, int) override { return true; }
        void Written(std::int64_t bytes) override { counts.push_back(bytes); }
    };
    struct Case {
        std::vector<std::int64_t> lengths;  // what the pace says before each run, the last again
        int stopAfterRun;                   // -1: never
        std::vector<std::int64_t> counts;
    };
    // The expected counts are running totals. With {0, -7, 1000} the first two runs are raised to
    // 1 byte, giving 1 and 2, the third gives 1002, and the fourth is cut from 1000 to the 22
    // bytes left.
    const Case cases[] = {
        {{300}, -1, {300, 600, 900, 1024}},
        {{1024}, -1, {1024}},
        {{5000}, -1, {1024}},
        {{0, -7, 1000}, -1, {1, 2, 1002, 1024}},  // at least a byte a run, the last length kept
        {{1000, 1, 1, 30}, -1, {1000, 1001, 1002, 1024}},
        {{100, 200, 700}, 1, {100, 300}},
        {{1024}, 0, {1024}},  // a stop after the last byte keeps the opening break
    };
    for (const Case& c : cases) {
        CountingSink sink;
        std::size_t asked = 0;
        std::vector<std::int64_t> runs;
        const view::WritingPace pace{
            .runLength =
                [&] {
                    // Past the end of the list the last length is given again, so `lengths` must
                    // not be empty.
                    const std::int64_t length = c.lengths[std::min(asked, c.lengths.size() - 1)];
                    ++asked;
                    return length;
                },
            .afterRun =
                [&](std::int64_t bytes) {
                    runs.push_back(bytes);
                    return static_cast<int>(runs.size()) - 1 == c.stopAfterRun;
                }};
        const ListingEnd end = WriteListing(sink, 0x00400000, CountingHex(1024), 1024, pace);
        const std::string what = "runs of " + std::to_string(c.lengths.front());
        EXPECT_EQ(sink.counts, c.counts) << what;
        ASSERT_EQ(runs.size(), c.counts.size()) << what;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            // The sink hears totals and the pace hears run lengths, so a run is the difference of
            // two totals: 600 - 300 = 300, and 1024 - 900 = 124.
            EXPECT_EQ(runs[i], c.counts[i] - (i == 0 ? 0 : c.counts[i - 1]))
                << what << ", run " << i;
        }
        EXPECT_EQ(end, c.stopAfterRun < 0 ? ListingEnd::Completed : ListingEnd::Cancelled) << what;
        EXPECT_EQ(sink.breaksDropped, c.stopAfterRun < 0 ? 1 : 0) << what;
    }

    StringSink appended;
    appended.SetEmpty();
    std::vector<std::int64_t> runs;
    // The pace offers runs of 16, but this sink does not take the block, so 64 runs of one byte
    // are expected and the same text as without a pace.
    WriteListing(appended, 0x00400000, CountingHex(64), 64,
                 view::WritingPace{.runLength = [] { return std::int64_t{16}; },
                                   .afterRun =
                                       [&](std::int64_t bytes) {
                                           runs.push_back(bytes);
                                           return false;
                                       }});
    EXPECT_EQ(runs, std::vector<std::int64_t>(64, 1));
    EXPECT_EQ(appended.text, Write(0x00400000, 64));
}

TEST(ListingWriter, YieldsOnceAfterEveryByte) {
    StringSink sink;
    int calls = 0;
    WriteListing(sink, 0x00400000, CountingHex(2048), 2048, [&] { return ++calls, false; });
    EXPECT_EQ(calls, 2048);
}

// What a box takes at once for a listing is the most its writing reaches: every byte written and
// the opening break kept, as after a cancel on the last byte.
TEST(ListingWriter, TheExtentOfAListingIsAllItsWritingReaches) {
    using ProcessOperation::AddressDigits;
    for (const AddressDigits digits : {AddressDigits::Eight, AddressDigits::Twelve}) {
        for (const std::int32_t count : {-1024, 0, 1, 15, 16, 17, 1024, 2048}) {
            StringSink sink;
            sink.SetEmpty();
            int written = 0;
            // Here the count is raised before the comparison, so the stop comes on the last byte
            // itself and the opening break stays in the text. Counts below 1 write nothing.
            WriteListing(
                sink, 0x00400000, CountingHex(count > 0 ? static_cast<std::size_t>(count) : 0),
                count, [&] { return ++written == count; }, digits);
            const view::ListingExtent extent = view::ListingExtentOf(count, digits);
            // For 17 bytes at eight digits this is 2 breaks of 2, 2 prefixes of 10 and 17 fields
            // of 3, which makes 75 characters.
            EXPECT_EQ(extent.characters, sink.text.size()) << count;
            std::size_t breaks = 0;
            // With the opening break kept there is one break before each line, so counting breaks
            // counts lines.
            for (std::size_t at = 0; (at = sink.text.find("\r\n", at)) != std::string::npos;
                 at += 2) {
                ++breaks;
            }
            EXPECT_EQ(extent.lines, breaks) << count;
        }
    }
}

}  // namespace
