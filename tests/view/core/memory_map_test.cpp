// The memory map's rows and what a pick of one asks the next dump for.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory_map.h"

using kernel::RegionKind;
using ProcessOperation::Region;
using view::MemoryMap;
using view::MemoryMapRow;

namespace {

struct Rights {
    bool read;
    bool write;
    bool execute;
};

// `end` is the first address past the region. `readable` follows the read right here, and a test
// that needs the two to differ changes it afterwards. The guard, reserved and own image flags are
// not set here either.
Region Make(std::uint64_t start, std::uint64_t end, Rights rights, RegionKind kind,
            std::string name = {}) {
    Region region;
    region.start = start;
    region.end = end;
    region.read = rights.read;
    region.write = rights.write;
    region.execute = rights.execute;
    region.kind = kind;
    region.name = std::move(name);
    region.readable = rights.read;
    return region;
}

constexpr Rights kR{true, false, false};
constexpr Rights kRw{true, true, false};
constexpr Rights kRx{true, false, true};
constexpr Rights kX{false, false, true};
constexpr Rights kNone{false, false, false};

TEST(MemoryMap, RowsShowEveryColumnAtTheTargetsWidth) {
    Region own = Make(0x00400000, 0x00401000, kR, RegionKind::Image, "C:\\tools\\target.exe");
    own.ownImage = true;
    // A guard page keeps its rights but cannot be read. The row is expected to show the rights and
    // a fourth letter, "rw-g", so the column must not be made from `readable`.
    Region guard = Make(0x10100000, 0x10101000, kRw, RegionKind::Private);
    guard.guard = true;
    guard.readable = false;
    // For a reserved region the word 予約 stands in place of the rights letters.
    Region reserved = Make(0x38000000, 0x38010000, kNone, RegionKind::Private);
    reserved.reserved = true;
    struct Case {
        Region region;
        std::uint32_t bits;
        MemoryMapRow row;
    };
    // The address width follows `bits`: the same region shows 8 digits at 32 and 12 at 64, and an
    // address that needs 16 digits is not cut. The size is end minus start in hex without leading
    // zeros, so 0x55D4C8A21000 - 0x55D4C8A00000 shows as "21000".
    const Case cases[] = {
        {own, 32, {"00400000", "00401000", "1000", "r--", "実行ファイル", "C:\\tools\\target.exe"}},
        {own,
         64,
         {"000000400000", "000000401000", "1000", "r--", "実行ファイル", "C:\\tools\\target.exe"}},
        {Make(0x55D4'C8A0'0000, 0x55D4'C8A2'1000, kRw, RegionKind::Heap, "[heap]"),
         64,
         {"55D4C8A00000", "55D4C8A21000", "21000", "rw-", "ヒープ", "[heap]"}},
        {Make(0x7FFD'4FC8'F000, 0x7FFD'4FCB'0000, kRw, RegionKind::Stack, "[stack]"),
         64,
         {"7FFD4FC8F000", "7FFD4FCB0000", "21000", "rw-", "スタック", "[stack]"}},
        {Make(0x7FC8'359A'C000, 0x7FC8'359A'E000, kRx, RegionKind::Vdso, "[vdso]"),
         64,
         {"7FC8359AC000", "7FC8359AE000", "2000", "r-x", "vdso", "[vdso]"}},
        {Make(0x7FC8'359A'6000, 0x7FC8'359A'A000, kR, RegionKind::Vvar, "[vvar]"),
         64,
         {"7FC8359A6000", "7FC8359AA000", "4000", "r--", "vvar", "[vvar]"}},
        // The old system call page lies beyond twelve digits.
        {Make(0xFFFF'FFFF'FF60'0000, 0xFFFF'FFFF'FF60'1000, kX, RegionKind::Vsyscall, "[vsyscall]"),
         64,
         {"FFFFFFFFFF600000", "FFFFFFFFFF601000", "1000", "--x", "vsyscall", "[vsyscall]"}},
        {Make(0x7FC8'357B'4000, 0x7FC8'357D'A000, kR, RegionKind::Image,
              "/usr/lib/x86_64-linux-gnu/libc.so.6"),
         64,
         {"7FC8357B4000", "7FC8357DA000", "26000", "r--", "イメージ",
          "/usr/lib/x86_64-linux-gnu/libc.so.6"}},
        {Make(0x10000, 0x12000, kR, RegionKind::MappedFile, "C:\\windows\\system32\\l_intl.nls"),
         64,
         {"000000010000", "000000012000", "2000", "r--", "マップファイル",
          "C:\\windows\\system32\\l_intl.nls"}},
        {Make(0x10001000, 0x10002000, kNone, RegionKind::Private),
         32,
         {"10001000", "10002000", "1000", "---", "プライベート", ""}},
        {guard, 32, {"10100000", "10101000", "1000", "rw-g", "プライベート", ""}},
        {reserved, 32, {"38000000", "38010000", "10000", "予約", "プライベート", ""}},
        {Make(0x7FF0'0000'0000, 0x7FF0'0000'1000, kR, RegionKind::Other, "[uprobes]"),
         64,
         {"7FF000000000", "7FF000001000", "1000", "r--", "その他", "[uprobes]"}},
    };
    for (const Case& c : cases) {
        const MemoryMapRow row = view::RowTexts(c.region, c.bits);
        EXPECT_EQ(row.start, c.row.start);
        EXPECT_EQ(row.end, c.row.end) << c.row.start;
        EXPECT_EQ(row.size, c.row.size) << c.row.start;
        EXPECT_EQ(row.protection, c.row.protection) << c.row.start;
        EXPECT_EQ(row.kind, c.row.kind) << c.row.start;
        EXPECT_EQ(row.name, c.row.name) << c.row.start;
    }
}

// The address text of a pick has at least eight digits but does not follow the map's width:
// 0x00400000 gives "00400000" from a 64-bit map, whose row shows twelve digits, and 0x100000000
// gives the nine it needs.
TEST(MemoryMap, APickAsksForTheStartAndTheLesserOfTheSizeAndTheLimitInWholeKibibytes) {
    struct Case {
        const char* what;
        Region region;
        std::int64_t limit;
        std::optional<view::RegionPick> pick;
    };
    constexpr std::int64_t kMiB = 1 << 20;
    Region unreadable = Make(0x10001000, 0x10002000, kNone, RegionKind::Private);
    // The smaller of size and limit is rounded down to a multiple of 1024, but never below 1024:
    // 5000 bytes give 4096, a limit of 1000000 gives 976 * 1024 = 999424, and 100 bytes or a limit
    // of 0 give 1024. However high the limit, the count stays at 2^30 - 1024 or below. Wide
    // addresses are needed from a start of 0x7FFFFC00 on.
    const Case cases[] = {
        {"the high block", Make(0x4321'0000'0000, 0x4321'0001'0000, kRw, RegionKind::Private), kMiB,
         view::RegionPick{"432100000000", 65536, true}},
        {"below 4 GB", Make(0x00400000, 0x00401800, kR, RegionKind::Image), kMiB,
         view::RegionPick{"00400000", 6144, false}},
        {"the last narrow start", Make(0x7FFFFBF0, 0x7FFFFFF0, kR, RegionKind::Private), kMiB,
         view::RegionPick{"7FFFFBF0", 1024, false}},
        {"the first wide start", Make(0x7FFFFC00, 0x80000000, kR, RegionKind::Private), kMiB,
         view::RegionPick{"7FFFFC00", 1024, true}},
        {"a size cut down", Make(0x20000000, 0x20001388, kR, RegionKind::Private), kMiB,
         view::RegionPick{"20000000", 4096, false}},
        {"a size below the step", Make(0x20000000, 0x20000064, kR, RegionKind::Private), kMiB,
         view::RegionPick{"20000000", 1024, false}},
        {"the limit cut down", Make(0x40000000, 0x41000000, kRw, RegionKind::Private), 1000000,
         view::RegionPick{"40000000", 999424, false}},
        {"a limit below the step", Make(0x40000000, 0x41000000, kRw, RegionKind::Private), 0,
         view::RegionPick{"40000000", 1024, false}},
        {"a region larger than any read",
         Make(0x1'0000'0000, 0x2'0000'0000, kRw, RegionKind::Private), std::int64_t{1} << 40,
         view::RegionPick{"100000000", (1 << 30) - 1024, true}},
        {"unreadable", unreadable, kMiB, std::nullopt},
        {"beyond twelve digits",
         Make(0xFFFF'FFFF'FF60'0000, 0xFFFF'FFFF'FF60'1000, kR, RegionKind::Vsyscall), kMiB,
         std::nullopt},
    };
    for (const Case& c : cases) {
        const MemoryMap map({c.region}, 64);
        const auto pick = map.Pick(0, c.limit);
        // Has to end the test on a mismatch, since the lines below read through `c.pick` whenever
        // `pick` holds a value.
        ASSERT_EQ(pick.has_value(), c.pick.has_value()) << c.what;
        if (pick) {
            EXPECT_EQ(pick->addressText, c.pick->addressText) << c.what;
            EXPECT_EQ(pick->byteCount, c.pick->byteCount) << c.what;
            EXPECT_EQ(pick->needsWideAddresses, c.pick->needsWideAddresses) << c.what;
        }
    }
    // In an empty map even row 0 does not exist, and the pick is empty rather than an error.
    EXPECT_FALSE(MemoryMap({}, 64).Pick(0, kMiB).has_value());
}

TEST(MemoryMap, KeepsTheRegionsOrderAndFindsTheProgramsOwnImage) {
    std::vector<Region> regions = {
        Make(0x10000, 0x12000, kR, RegionKind::MappedFile, "a.nls"),
        Make(0x400000, 0x401000, kR, RegionKind::Image, "target.exe"),
        Make(0x401000, 0x409000, kRx, RegionKind::Image, "target.exe"),
        Make(0x7B600000, 0x7B601000, kR, RegionKind::Image, "kernel32.dll"),
    };
    // Two regions belong to the program's own image, and the row wanted below is the first of
    // them, 1.
    regions[1].ownImage = true;
    regions[2].ownImage = true;
    const MemoryMap map(regions, 64);
    ASSERT_EQ(map.size(), 4u);
    ASSERT_EQ(map.rows().size(), 4u);
    for (std::size_t i = 0; i < regions.size(); ++i) {
        EXPECT_EQ(map.rows()[i].start, view::RowTexts(regions[i], 64).start);
        EXPECT_EQ(map.region(i).start, regions[i].start);
    }
    EXPECT_EQ(map.OwnImageRow(), 1u);
    // The names stay "target.exe" while the flags go, so finding no row shows that the flag
    // decides and not the name.
    regions[1].ownImage = false;
    regions[2].ownImage = false;
    EXPECT_EQ(MemoryMap(regions, 64).OwnImageRow(), std::nullopt);
}

// A map taken afresh finds again the region that was selected, by its address, or where it
// is gone, the one that now stands there in address order.
TEST(MemoryMap, FindsTheRowNearAnAddress) {
    // The regions stand in ascending order with gaps between some of them, as the lookup by
    // address order needs. The second and third meet at 0x401000, which belongs to the third
    // because an end is exclusive.
    const MemoryMap map(
        {
            Make(0x10000, 0x12000, kR, RegionKind::MappedFile, "a.nls"),
            Make(0x400000, 0x401000, kR, RegionKind::Image, "target.exe"),
            Make(0x401000, 0x409000, kRx, RegionKind::Image, "target.exe"),
            Make(0x7B600000, 0x7B601000, kR, RegionKind::Image, "kernel32.dll"),
        },
        32);
    const std::pair<std::uint64_t, std::size_t> cases[] = {
        {0x0, 0},         // below every region: the first
        {0x10000, 0},     // a region's start
        {0x11FFF, 0},     // its last byte
        {0x12000, 1},     // in the gap after it: the next one
        {0x400000, 1},    // two regions that meet
        {0x401000, 2},    // where the second begins
        {0x7B600FFF, 3},  // the last region's last byte
        {0x7B601000, 3},  // above every region: the last
        {~0ULL, 3},       // the top of the address space
    };
    // Switching the message to hex makes a failing address readable against the table above.
    for (const auto& [address, row] : cases) {
        EXPECT_EQ(map.RowNear(address), row) << std::hex << address;
    }
    // Without regions there is no nearest one, so the answer is empty and not row 0.
    EXPECT_EQ(MemoryMap({}, 32).RowNear(0x400000), std::nullopt);
}

}  // namespace
