// ListProcesses and CutAtNull over a scripted snapshot.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fake_services.h"
#include "process_operation.h"
#include "string_list.h"

using ProcessOperation::CutAtNull;
using ProcessOperation::ListProcesses;
using ProcessOperation::ListResult;
using testsupport::FakeServices;
using testsupport::StringList;

namespace {

using Entries = std::vector<FakeServices::Entry>;
using Rows = std::vector<std::string>;

// One scripted snapshot with the rows it must give. Names and IDs run in parallel: the same index
// in both lists belongs to the same process.
struct ListCase {
    const char* what;
    Entries entries;
    Rows names;
    Rows ids;
};

TEST(ListProcesses, FormsNameAndIdRowsInSnapshotOrder) {
    // Names are expected in UTF-8, so the bytes 95 5C come out as E8 A1 A8. IDs are printed as
    // signed 32-bit numbers: 0x80000001 is 2147483649, and less 4294967296 that gives -2147483647.
    const ListCase cases[] = {
        {"bare name listed whole", {{10, "VIEW.EXE"}}, {"VIEW.EXE"}, {"10"}},
        {"path gives its last part", {{10, "X:\\TOOLS\\VIEW.EXE"}}, {"VIEW.EXE"}, {"10"}},
        {"trailing backslash gives an empty name, still paired",
         {{10, "X:\\TOOLS\\"}, {11, "A.EXE"}},
         {"", "A.EXE"},
         {"10", "11"}},
        // 表 is 95 5C in code page 932: its second byte is the backslash byte.
        {"double-byte character ending in 0x5C does not split",
         {{12, "C:\\\x95\x5C\\\x95\x5C.exe"}},
         {"\xE8\xA1\xA8.exe"},
         {"12"}},
        {"short name after a longer path ignores the stale bytes behind its NUL",
         {{20, "C:\\LONGER\\PATH\\TOOL.EXE"}, {21, "A.EXE"}},
         {"TOOL.EXE", "A.EXE"},
         {"20", "21"}},
        {"ID 0", {{0, "Idle"}}, {"Idle"}, {"0"}},
        // Where the system gives the name whole besides its ANSI bytes, the whole one is listed;
        // a row given only in the ANSI code page is still converted from it.
        {"a whole name in place of its ANSI bytes",
         {{30, "C:\\K\\???.exe", "C:\\K\\\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4.exe"},
          {31, "\x95\x5C.exe"}},
         {"\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4.exe", "\xE8\xA1\xA8.exe"},
         {"30", "31"}},
        {"top bit set gives a negative ID",
         {{0x80000001u, "x"}, {0xFFFFFFFFu, "y"}},
         {"x", "y"},
         {"-2147483647", "-1"}},
        {"no first entry", {}, {}, {}},
    };
    for (const ListCase& c : cases) {
        FakeServices fake;
        fake.snapshot = c.entries;
        StringList names;
        StringList ids;
        // An old row is planted so that a call which only appends would fail, even in the case
        // where nothing is listed.
        names.rows = {"stale"};
        // A snapshot without entries still counts as Listed; only a snapshot that could not be
        // taken gives NoSnapshot.
        EXPECT_EQ(ListProcesses(fake, names, ids), ListResult::Listed) << c.what;
        EXPECT_EQ(names.rows, c.names) << c.what;
        EXPECT_EQ(ids.rows, c.ids) << c.what;
        // The handle is closed once on every path, also when the first entry is already missing.
        EXPECT_EQ(fake.CountCalls("CloseHandle"), 1) << c.what;
    }
}

TEST(ListProcesses, ANameIsWhatFollowsTheLastSeparatorOfTheSystemsPaths) {
    // The same names go through both separators, so a character that splits under one must be kept
    // as plain text under the other.
    const Entries entries = {{1, "back\\slash"}, {2, "usr/bin/tool"}, {3, "X:\\TOOLS\\VIEW.EXE"}};
    const std::pair<char, Rows> cases[] = {
        {'\\', {"slash", "usr/bin/tool", "VIEW.EXE"}},
        {'/', {"back\\slash", "tool", "X:\\TOOLS\\VIEW.EXE"}},
    };
    for (const auto& [separator, expected] : cases) {
        FakeServices fake;
        // The row bytes and the listed text then share an encoding, which leaves the separator as
        // the only thing that changes the result.
        fake.ansiCodePage = "UTF-8";
        fake.separator = separator;
        fake.snapshot = entries;
        StringList names;
        StringList ids;
        ASSERT_EQ(ListProcesses(fake, names, ids), ListResult::Listed);
        EXPECT_EQ(names.rows, expected) << separator;
    }
}

TEST(ListProcesses, GivesEachRowTheStartTimeOfItsProcessAsTheSnapshotTookIt) {
    FakeServices fake;
    fake.processes[10] = {};
    fake.startTimes[10] = 500;
    fake.processes[11] = {};
    fake.startTimes[11] = std::nullopt;  // cannot be told
    fake.processes[13] = {};
    fake.snapshot = Entries{{10, "a"}, {11, "b"}, {12, "gone"}, {13, "c"}};
    StringList names;
    StringList ids;
    // Five old values against four rows: the list must be replaced, neither extended nor partly
    // overwritten.
    ProcessOperation::StartTimes starts = {7, 8, 9, 10, 11};
    ASSERT_EQ(ListProcesses(fake, names, ids, starts), ListResult::Listed);
    // One value for each row, in row order. ID 11 has no time to tell and ID 12 is no known
    // process, so both give nullopt yet keep their places; ID 13, with no time set, gets the
    // fake's 1.
    EXPECT_EQ(starts, (ProcessOperation::StartTimes{500, std::nullopt, std::nullopt, 1}));
    // The times must come through the snapshot. Asking by ID afterwards could reach another
    // process that has since taken over the ID.
    EXPECT_EQ(fake.CountCalls("ProcessStartTime"), 0);

    // Without a snapshot the start times are emptied too, so no time is left without a row.
    fake.snapshot.reset();
    EXPECT_EQ(ListProcesses(fake, names, ids, starts), ListResult::NoSnapshot);
    EXPECT_TRUE(starts.empty());
}

TEST(ListProcesses, UsesOneRecordSizedForThePlatform) {
    FakeServices fake;
    fake.snapshot = Entries{{1, "a"}, {2, "b"}};
    StringList names;
    StringList ids;
    ASSERT_EQ(ListProcesses(fake, names, ids), ListResult::Listed);
    // A single element shows that the walk was started once, with the record's size filled in
    // beforehand; Process32First fails without it.
    EXPECT_EQ(fake.firstDwSizes, std::vector<std::uint32_t>{sizeof(kernel::PROCESSENTRY32)});
    // Nine 4-byte fields and a 260-byte name make 296. In a 64-bit build the heap ID grows to 8
    // bytes and needs 4 bytes of padding before it, which makes 304.
    EXPECT_EQ(sizeof(kernel::PROCESSENTRY32), sizeof(void*) == 8 ? 304u : 296u);
    // Each start time is asked for while its entry is current, before moving on. The second
    // Process32Next is the one that finds no more entries, and the handle is closed after it.
    EXPECT_EQ(fake.calls,
              (Rows{"CreateToolhelp32Snapshot", "Process32First", "SnapshotStartTime",
                    "Process32Next", "SnapshotStartTime", "Process32Next", "CloseHandle"}));
}

TEST(ListProcesses, NoSnapshotLeavesBothListsEmptyAndClosesNothing) {
    FakeServices fake;
    fake.snapshot.reset();
    StringList names;
    StringList ids;
    // Both lists start filled, so the checks below prove that they are cleared on failure and not
    // just left alone.
    names.rows = {"old", "rows"};
    ids.rows = {"1", "2"};
    EXPECT_EQ(ListProcesses(fake, names, ids), ListResult::NoSnapshot);
    EXPECT_TRUE(names.rows.empty());
    EXPECT_TRUE(ids.rows.empty());
    // No handle was obtained, so there is none to close.
    EXPECT_EQ(fake.CountCalls("CloseHandle"), 0);
}

TEST(ListProcesses, ASecondCallLeavesOnlyItsOwnRows) {
    FakeServices fake;
    fake.snapshot = Entries{{1, "first.exe"}, {2, "second.exe"}};
    StringList names;
    StringList ids;
    ASSERT_EQ(ListProcesses(fake, names, ids), ListResult::Listed);
    // Fewer rows than the first call gave, so leftovers from it would show.
    fake.snapshot = Entries{{3, "third.exe"}};
    ASSERT_EQ(ListProcesses(fake, names, ids), ListResult::Listed);
    EXPECT_EQ(names.rows, Rows{"third.exe"});
    EXPECT_EQ(ids.rows, Rows{"3"});
}

TEST(CutAtNull, KeepsWhatStandsBeforeTheFirstNul) {
    // The strings with a NUL inside are built with explicit lengths, because a plain literal would
    // end at the first NUL. "VIEW\0OLD\0" is 9 bytes and must be cut at the first NUL, not the
    // last.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"VIEW.EXE", "VIEW.EXE"},
        {std::string("\0VIEW", 5), ""},
        {std::string("VIEW\0OLD\0", 9), "VIEW"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(CutAtNull(text), expected);
    }
}

}  // namespace
