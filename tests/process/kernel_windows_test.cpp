// What the Windows process services promise beyond the shared contract.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "fixture_layout.h"
#include "fixture_process.h"
#include "process_operation.h"

using ProcessOperation::ReadResult;
using ProcessOperation::Region;

namespace {

// Matches only a region that begins exactly at the address, not one that merely contains it. The
// result points into the caller's vector, so it holds only while that vector is unchanged; null
// means no match.
const Region* Starting(const std::vector<Region>& regions, std::uint64_t start) {
    const auto found = std::find_if(regions.begin(), regions.end(),
                                    [&](const Region& region) { return region.start == start; });
    return found == regions.end() ? nullptr : &*found;
}

// The lambda takes unsigned char because tolower is undefined for negative values, which plain
// char can give for bytes above 7F.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// More than three characters are needed, so "C:\" alone fails and "C:\a" passes. A device path
// such as "\Device\x" fails on its first character.
bool IsDrivePath(const std::string& name) {
    return name.size() > 3 && std::isalpha(static_cast<unsigned char>(name[0])) &&
           name.compare(1, 2, ":\\") == 0;
}

TEST(WindowsServices, TheMapTellsGuardReservedAndNoAccessPagesAndTheProgramsOwnImage) {
    const testsupport::FixtureProcess target;
    std::vector<Region> regions;
    ASSERT_EQ(ProcessOperation::ListRegions(target.pid(), regions), ReadResult::Success);

    const Region* guard = Starting(regions, fixture::kGuardPageBase);
    ASSERT_NE(guard, nullptr);
    // Protection and readability are told apart: a guard page keeps its read and write flags, yet
    // counts as not readable because touching it raises an exception.
    EXPECT_TRUE(guard->guard && guard->read && guard->write);
    EXPECT_FALSE(guard->readable);
    const Region* noAccess = Starting(regions, fixture::kNoAccessPage);
    ASSERT_NE(noAccess, nullptr);
    // No access is not the same as reserved: the page has no rights, but its reserved flag must
    // stay clear.
    EXPECT_FALSE(noAccess->read || noAccess->write || noAccess->execute || noAccess->reserved);
    EXPECT_FALSE(noAccess->readable);
    const Region* reserved = Starting(regions, fixture::kReservedBase);
    ASSERT_NE(reserved, nullptr);
    EXPECT_TRUE(reserved->reserved);
    EXPECT_FALSE(reserved->readable);
    EXPECT_EQ(reserved->kind, kernel::RegionKind::Private);

    // The fixture is linked to stand at 00400000; its file is named as its users know it.
    const Region* image = Starting(regions, fixture::kImageBase);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->kind, kernel::RegionKind::Image);
    EXPECT_TRUE(image->ownImage);
    EXPECT_TRUE(IsDrivePath(image->name)) << image->name;
    EXPECT_TRUE(
        Lower(image->name).ends_with("\\" + Lower(testsupport::FixtureProcess::ExecutableName())))
        << image->name;
    // Counted so that the checks inside the loop cannot pass merely because no region matched.
    int kernel32 = 0;
    for (const Region& region : regions) {
        if (region.ownImage) {
            EXPECT_EQ(region.name, image->name) << std::hex << region.start;
        }
        if (Lower(region.name).ends_with("\\kernel32.dll")) {
            ++kernel32;
            EXPECT_EQ(region.kind, kernel::RegionKind::Image);
            EXPECT_FALSE(region.ownImage);
            EXPECT_TRUE(IsDrivePath(region.name)) << region.name;
        }
    }
    EXPECT_GT(kernel32, 0);
}

TEST(WindowsServices, TheWidthIsTheTargetsInA64BitBuildAnd32BitsInA32BitOne) {
    const testsupport::FixtureProcess target;
    kernel::AddressSpace space;
    ASSERT_EQ(ProcessOperation::QueryAddressSpace(target.pid(), space), ReadResult::Success);
    // A 32-bit build ends here, since the comparison below expects a 64-bit target.
    if (sizeof(void*) == 4) {
        EXPECT_EQ(space.bits, 32u);
        return;
    }
    SYSTEM_INFO system{};
    ::GetSystemInfo(&system);
    EXPECT_EQ(space.bits, 64u);
    // The system gives the last usable address, while userEnd is the first one past it, hence the
    // one added.
    EXPECT_EQ(space.userEnd,
              reinterpret_cast<std::uintptr_t>(system.lpMaximumApplicationAddress) + 1);
}

}  // namespace
