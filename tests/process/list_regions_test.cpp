// ListRegions and QueryAddressSpace over the fake services: the rights they ask for, what they
// leave behind, and how they report a map that cannot be had.

#include <gtest/gtest.h>

#include <vector>

#include "fake_services.h"
#include "process_operation.h"

using ProcessOperation::ReadResult;
using ProcessOperation::Region;

namespace {

// Any ID would do; it only serves as the key into the fake's tables.
constexpr std::uint32_t kPid = 4242;

// Both read and readable are set by hand, since nothing here works out one from the other.
Region Named(std::uint64_t start, std::uint64_t end, const char* name) {
    Region region;
    region.start = start;
    region.end = end;
    region.read = true;
    region.readable = true;
    region.kind = kernel::RegionKind::Image;
    region.name = name;
    return region;
}

// Returned by value, so each test can alter its own copy. The end of user space is exclusive:
// 0x80000000 is the first address past the lower 2 GiB, and both regions lie below it.
testsupport::FakeServices ThirtyTwoBitTarget() {
    testsupport::FakeServices fake;
    fake.processes[kPid] = {};
    fake.addressSpaces[kPid] = {.bits = 32, .userEnd = 0x8000'0000};
    fake.regionLists[kPid] = {Named(0x00400000, 0x00401000, "C:\\app\\old.exe"),
                              Named(0x77000000, 0x77100000, "C:\\Windows\\SysWOW64\\ntdll.dll")};
    return fake;
}

TEST(ListRegions, AsksForTheRightsToQueryAndReadOnlyAndClosesTheHandleOnce) {
    testsupport::FakeServices fake = ThirtyTwoBitTarget();
    std::vector<Region> regions;
    ASSERT_EQ(ProcessOperation::ListRegions(fake, kPid, regions), ReadResult::Success);
    // Compared for equality, so asking for one right too many fails just as one too few does.
    EXPECT_EQ(fake.lastAccess, kernel::kProcessQueryInformation | kernel::kProcessVmRead);
    EXPECT_FALSE(fake.lastInherit);
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0].name, "C:\\app\\old.exe");
    EXPECT_EQ(regions[1].start, 0x77000000u);
    // The empty set shows that no handle leaks; the counts below show that none is closed twice,
    // which the set alone might not tell.
    EXPECT_TRUE(fake.openHandles.empty());
    for (const auto& [handle, closes] : fake.closeCounts) {
        EXPECT_EQ(closes, 1) << handle;
    }
}

TEST(QueryAddressSpace, AsksForTheLeastRightToQueryAndTellsA32BitTarget) {
    testsupport::FakeServices fake = ThirtyTwoBitTarget();
    kernel::AddressSpace space;
    ASSERT_EQ(ProcessOperation::QueryAddressSpace(fake, kPid, space), ReadResult::Success);
    // Windows grants this right on processes that refuse the full query right, so asking for more
    // here would make the call fail on targets it could otherwise describe.
    EXPECT_EQ(fake.lastAccess, kernel::kProcessQueryLimitedInformation);
    EXPECT_FALSE(fake.lastInherit);
    EXPECT_EQ(space.bits, 32u);
    EXPECT_EQ(space.userEnd, 0x8000'0000u);
    EXPECT_TRUE(fake.openHandles.empty());
}

TEST(ListRegions, AMapThatCannotBeHadLeavesTheListAsItWas) {
    // The flag picks which of the fake's sets the process joins: one stops the open itself, the
    // other lets it succeed and fails afterwards.
    struct Case {
        const char* what;
        bool refused;
        ReadResult result;
    };
    const Case cases[] = {
        {"the process refuses to be opened", true, ReadResult::OpenFailed},
        {"its map cannot be read", false, ReadResult::ReadFailed},
    };
    for (const Case& c : cases) {
        testsupport::FakeServices fake = ThirtyTwoBitTarget();
        (c.refused ? fake.refused : fake.unreadableMaps).insert(kPid);
        // These values differ from what the fake would report, two regions and 32 bits, so even a
        // partial write to either output would show.
        std::vector<Region> regions = {Named(1, 2, "before")};
        kernel::AddressSpace space{.bits = 7, .userEnd = 7};
        EXPECT_EQ(ProcessOperation::ListRegions(fake, kPid, regions), c.result) << c.what;
        // Both calls must give the same result for the same cause, though they ask for different
        // rights.
        EXPECT_EQ(ProcessOperation::QueryAddressSpace(fake, kPid, space), c.result) << c.what;
        ASSERT_EQ(regions.size(), 1u);
        EXPECT_EQ(regions[0].name, "before");
        EXPECT_EQ(space.bits, 7u);
        // This matters most when the map cannot be read, for then a handle was opened before the
        // failure.
        EXPECT_TRUE(fake.openHandles.empty()) << c.what;
    }
}

}  // namespace
