// One suite for every implementation of the process services: the fake and the OS's own,
// against the target fixture.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "fake_services.h"
#include "fixture_layout.h"
#include "fixture_process.h"
#include "hex.h"
#include "process_operation.h"
#include "string_list.h"

using ProcessOperation::ListResult;
using ProcessOperation::ReadMemory;
using ProcessOperation::ReadResult;

namespace {

// Pairs one implementation of the services with a process they can see, so that a test body need
// not know which of the two it runs against.
class Target {
public:
    // Virtual because targets are owned and deleted through std::unique_ptr<Target>.
    virtual ~Target() = default;
    virtual kernel::ProcessServices& services() = 0;
    virtual std::int32_t pid() = 0;
    virtual std::string exeName() = 0;
    // Whether the OS's own services are under test, rather than the fake.
    virtual bool isSystem() const = 0;
    // Ends the target; pid() stays what it was.
    virtual void End() = 0;
};

// Only a 64-bit build reaches the fixture's block above 4 GB, and only a 64-bit fixture has it.
constexpr bool kReachesHighBlock = sizeof(void*) == 8;
// The fixture is built as wide as the tests.
constexpr kernel::AddressSpace kFixtureSpace =
    kReachesHighBlock ? kernel::AddressSpace{.bits = 64, .userEnd = 0x7FFF'FFFF'0000}
                      : kernel::AddressSpace{.bits = 32, .userEnd = 0x8000'0000};

// Describes the fixture's memory to the fake by the constants of fixture_layout.h, so that the
// same addresses and expected bytes hold for both implementations.
class FakeTarget final : public Target {
public:
    FakeTarget() {
        using Region = testsupport::FakeServices::Region;
        std::vector<Region> regions;
        // Block contents restart at offset 0 for each region, so a test works out its expected
        // bytes from the distance to the block's own base.
        regions.push_back({fixture::kImageBase, KnownBlock(fixture::kImageSize), true});
        regions.push_back({fixture::kKnownBase, KnownBlock(fixture::kKnownSize), true});
        regions.push_back({fixture::kGuardBase, KnownBlock(fixture::kPageSize), true});
        // The false marks the two blocks that the failure cases below expect to be refused. The
        // no-access page directly follows the guard block but stays a region of its own, since the
        // map test looks for the border between them.
        regions.push_back({fixture::kNoAccessPage, KnownBlock(fixture::kPageSize), false});
        regions.push_back({fixture::kReservedBase, KnownBlock(fixture::kPageSize), false});
        if (kReachesHighBlock) {
            regions.push_back({fixture::kHighBase, KnownBlock(fixture::kHighSize), true});
        }
        fake_.processes[kPid] = std::move(regions);
        fake_.addressSpaces[kPid] = kFixtureSpace;
        // The target's entry is a full path while exeName() is the bare file name, so the listing
        // has to cut the folder off. The entries around it would show up a row matched to the
        // wrong ID.
        fake_.snapshot = {{1, "init"}, {kPid, "C:\\fixture\\target.exe"}, {7000, "other.exe"}};
    }
    kernel::ProcessServices& services() override { return fake_; }
    std::int32_t pid() override { return kPid; }
    std::string exeName() override { return "target.exe"; }
    bool isSystem() const override { return false; }
    // Drops the memory but leaves the snapshot and the address space entry in place. The tests
    // that call End() afterwards ask by process ID for the map, the width or the start time, not
    // for the list.
    void End() override { fake_.processes.erase(kPid); }

private:
    // Fills a block by offset, not by address: byte i is KnownByte(i) wherever the block is
    // placed, which is what KnownHex(offset, count) is compared with.
    static std::vector<std::uint8_t> KnownBlock(std::size_t size) {
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = fixture::KnownByte(i);
        }
        return bytes;
    }
    static constexpr std::uint32_t kPid = 4242;
    testsupport::FakeServices fake_;
};

class RealTarget final : public Target {
public:
    // The ID is copied out at once because pid() must still answer after End() has emptied
    // process_. Members are initialised in the order they are declared, so process_ has to stay
    // declared before pid_.
    RealTarget() : process_(std::in_place), pid_(process_->pid()) {}
    kernel::ProcessServices& services() override { return kernel::SystemServices(); }
    std::int32_t pid() override { return pid_; }
    std::string exeName() override { return testsupport::FixtureProcess::ExecutableName(); }
    bool isSystem() const override { return true; }
    // Destroying the fixture process is what ends it. The optional is there so that this can
    // happen while the target object lives on.
    void End() override { process_.reset(); }

private:
    std::optional<testsupport::FixtureProcess> process_;
    std::int32_t pid_;
};

// The name becomes part of the generated test names, so it has to keep to letters, digits and
// underscores. A factory is stored instead of a target, so that nothing is started until a test
// runs.
struct Implementation {
    std::string name;
    std::function<std::unique_ptr<Target>()> make;
};

// GoogleTest finds this overload through the argument's type and prints the name where a failure
// reports the parameter.
void PrintTo(const Implementation& implementation, std::ostream* os) {
    *os << implementation.name;
}

const Implementation kImplementations[] = {
    {"Fake", [] { return std::make_unique<FakeTarget>(); }},
    {"System", [] { return std::make_unique<RealTarget>(); }},
};

// Runs each test below once per implementation. SetUp makes a new target for every run, so a test
// may end its process without affecting the next.
class ProcessServicesContract : public testing::TestWithParam<Implementation> {
protected:
    void SetUp() override { target_ = GetParam().make(); }

    // Formats the address as eight digits and so reaches just the low 4 GB; the block above that
    // is read through ReadMemory directly, with twelve digits allowed.
    ReadResult Read(std::uint32_t address, std::int32_t count, std::string& out) {
        return ReadMemory(target_->services(), target_->pid(), testsupport::Hex8(address), count,
                          out);
    }

    std::unique_ptr<Target> target_;
};

TEST_P(ProcessServicesContract, ReadsTheHeaderAtTheDefaultAddressWhateverTheSpelling) {
    // All three spellings mean 0x400000: missing leading zeros must not change the address, nor be
    // taken for a malformed argument.
    for (const char* address : {"400000", "00400000", "0400000"}) {
        std::string hex;
        ASSERT_EQ(ReadMemory(target_->services(), target_->pid(), address, 1024, hex),
                  ReadResult::Success)
            << address;
        // Two hex digits stand for one byte, so 1024 bytes give 2048 characters. The first two, 4D
        // and 5A, are the letters MZ that open a Windows executable; the fake's pattern has to
        // start the same way.
        EXPECT_EQ(hex.size(), 2048u);
        EXPECT_EQ(hex.substr(0, 8), "4D5A9000") << address;
    }
}

TEST_P(ProcessServicesContract, ReadsKnownBytesExactly) {
    for (const std::int32_t count : {1, 16, 1024, static_cast<std::int32_t>(fixture::kKnownSize)}) {
        std::string hex;
        ASSERT_EQ(Read(fixture::kKnownBase, count, hex), ReadResult::Success) << count;
        EXPECT_EQ(hex, testsupport::KnownHex(0, static_cast<std::size_t>(count))) << count;
    }
    // Lower-case digits are accepted as well. The known block starts at 0x20000000, so address
    // 2000ab00 is offset 0xAB00 of the pattern.
    std::string lower;
    ASSERT_EQ(ReadMemory(target_->services(), target_->pid(), "2000ab00", 32, lower),
              ReadResult::Success);
    EXPECT_EQ(lower, testsupport::KnownHex(0xAB00, 32));
}

TEST_P(ProcessServicesContract, ReadsTheLastBytesBeforeANoAccessPage) {
    std::string hex;
    // The read ends on the byte just before the page and touches none of it. A reader that rounded
    // the range up or checked one byte too many would fail here.
    ASSERT_EQ(Read(fixture::kNoAccessPage - 1024, 1024, hex), ReadResult::Success);
    EXPECT_EQ(hex, testsupport::KnownHex(fixture::kPageSize - 1024, 1024));
}

TEST_P(ProcessServicesContract, AProcessThatDoesNotExistCannotBeOpened) {
    // The starting text is a marker: if a failed read cleared or partly filled the string, the
    // last check would show it.
    std::string out = "before";
    EXPECT_EQ(ReadMemory(target_->services(), testsupport::UnusedProcessId(), "400000", 1024, out),
              ReadResult::OpenFailed);
    EXPECT_EQ(out, "before");
}

TEST_P(ProcessServicesContract, AClosedHandleOrOneOfTheOtherKindIsRefused) {
    kernel::ProcessServices& services = target_->services();
    // These are the rights a memory read needs. The handle is opened directly, since the test is
    // about handles that ReadMemory does not expose.
    const kernel::Handle process =
        services.OpenProcess(kernel::kProcessVmRead | kernel::kProcessVmOperation, false,
                             static_cast<std::uint32_t>(target_->pid()));
    ASSERT_NE(process, kernel::kNoHandle);
    const kernel::Handle snapshot =
        services.CreateToolhelp32Snapshot(kernel::kTh32csSnapProcess, 0);
    // The two calls report failure differently: OpenProcess returns the null handle, the snapshot
    // call returns the invalid handle value. Checking against the wrong one would let a failure
    // through.
    ASSERT_NE(snapshot, kernel::kInvalidHandleValue);
    char byte = 0;
    std::uint32_t read = 0;
    kernel::PROCESSENTRY32 entry{};
    // Process32First refuses an entry whose dwSize is not set, so without this line the refusals
    // below would prove nothing about the handles.
    entry.dwSize = sizeof(entry);
    // Both handles are open and valid here, and each is passed to a call meant for the other kind;
    // the refusal must come from the kind alone.
    EXPECT_FALSE(services.ReadProcessMemory(snapshot, fixture::kKnownBase, &byte, 1, &read));
    EXPECT_FALSE(services.Process32First(process, &entry));

    EXPECT_TRUE(services.CloseHandle(process));
    EXPECT_FALSE(services.ReadProcessMemory(process, fixture::kKnownBase, &byte, 1, &read));
    // Closing the same handle twice must fail the second time, not report success again.
    EXPECT_FALSE(services.CloseHandle(process));

    // Succeeds first with the same handle and entry, so that the failures after CloseHandle can be
    // put down to the closing.
    ASSERT_TRUE(services.Process32First(snapshot, &entry));
    EXPECT_TRUE(services.CloseHandle(snapshot));
    EXPECT_FALSE(services.Process32Next(snapshot, &entry));
    EXPECT_FALSE(services.Process32First(snapshot, &entry));
    EXPECT_FALSE(services.CloseHandle(snapshot));
}

TEST_P(ProcessServicesContract, TheStartTimeHoldsWhileTheProcessRunsAndGoesWithIt) {
    kernel::ProcessServices& services = target_->services();
    const auto pid = static_cast<std::uint32_t>(target_->pid());
    const std::optional<std::uint64_t> started = services.ProcessStartTime(pid);
    ASSERT_TRUE(started.has_value());
    // Asked twice while the process runs, the answer must be identical, since a caller can tell a
    // process from a later one with the same ID by comparing start times.
    EXPECT_EQ(services.ProcessStartTime(pid), started);
    EXPECT_EQ(services.ProcessStartTime(static_cast<std::uint32_t>(testsupport::UnusedProcessId())),
              std::nullopt);

    target_->End();
    // Should the ID have come round again already, it names another process.
    const std::optional<std::uint64_t> after = services.ProcessStartTime(pid);
    // Either no process has the ID now, or a new one does with another start time. The message is
    // evaluated just on failure, and failure implies that after holds a value, so the dereference
    // is sound.
    EXPECT_TRUE(!after || *after != *started) << *after;
}

TEST_P(ProcessServicesContract, ListsTheTargetOnceByNameWithItsIdAndStartTimeInTheSameRow) {
    testsupport::StringList names;
    testsupport::StringList ids;
    ProcessOperation::StartTimes starts;
    ASSERT_EQ(ProcessOperation::ListProcesses(target_->services(), names, ids, starts),
              ListResult::Listed);
    // Names, IDs and start times are parallel lists joined by row number. Equal lengths are
    // asserted first because the checks below index one list with a row found in another.
    ASSERT_EQ(names.rows.size(), ids.rows.size());
    ASSERT_EQ(starts.size(), ids.rows.size());
    const std::string id = std::to_string(target_->pid());
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < ids.rows.size(); ++i) {
        if (ids.rows[i] == id) {
            rows.push_back(i);
        }
    }
    // Exactly one row: none would mean the target was missed, two that it was listed twice. An
    // assertion is needed here, as rows[0] is read next.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(names.rows[rows[0]], target_->exeName());
    const std::optional<std::uint64_t> started =
        target_->services().ProcessStartTime(static_cast<std::uint32_t>(target_->pid()));
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(starts[rows[0]], started);
}

// The region that holds all of [start, start + size), if one does.
const ProcessOperation::Region* Holding(const std::vector<ProcessOperation::Region>& regions,
                                        std::uint64_t start, std::uint64_t size) {
    // Ends are exclusive, so a block of 0x1000 bytes at 0x1000 fits a region that ends at 0x2000.
    // A block spread over two adjoining regions gives null. The result points into the vector and
    // holds until that is changed.
    const auto found = std::find_if(regions.begin(), regions.end(), [&](const auto& region) {
        return region.start <= start && start + size <= region.end;
    });
    return found == regions.end() ? nullptr : &*found;
}

TEST_P(ProcessServicesContract, TheMapHoldsTheKnownBlocksInAddressOrderAndTellsWhatReads) {
    std::vector<ProcessOperation::Region> regions;
    ASSERT_EQ(ProcessOperation::ListRegions(target_->services(), target_->pid(), regions),
              ReadResult::Success);
    ASSERT_FALSE(regions.empty());
    for (std::size_t i = 0; i < regions.size(); ++i) {
        EXPECT_LT(regions[i].start, regions[i].end) << i;
        if (i > 0) {
            // Equal is allowed, as neighbouring regions may touch; a smaller start would mean an
            // overlap or a wrong order.
            EXPECT_LE(regions[i - 1].end, regions[i].start) << i;
        }
    }
    const auto* known = Holding(regions, fixture::kKnownBase, fixture::kKnownSize);
    ASSERT_NE(known, nullptr);
    EXPECT_TRUE(known->read && known->write && known->readable);
    // The page the fixture may not read parts its block in two.
    const auto* before = Holding(regions, fixture::kGuardBase, fixture::kPageSize);
    ASSERT_NE(before, nullptr);
    EXPECT_TRUE(before->readable);
    // The readable part must stop exactly at the page, and the page's region must begin exactly
    // there. Merging the two would offer the reader addresses that fail.
    EXPECT_EQ(before->end, fixture::kNoAccessPage);
    const auto* noAccess = Holding(regions, fixture::kNoAccessPage, fixture::kPageSize);
    ASSERT_NE(noAccess, nullptr);
    EXPECT_EQ(noAccess->start, fixture::kNoAccessPage);
    EXPECT_FALSE(noAccess->read || noAccess->write || noAccess->execute);
    EXPECT_FALSE(noAccess->readable);
    // 32-bit Wine reserves address space there for itself.
    const auto* unmapped = Holding(regions, fixture::kUnmappedBase, 1);
    // Passes if nothing is listed at the address or if what is listed cannot be read. The name is
    // printed just on failure, when the pointer is known not to be null.
    EXPECT_TRUE(unmapped == nullptr || !unmapped->readable) << unmapped->name;
    if (kReachesHighBlock) {
        const auto* high = Holding(regions, fixture::kHighBase, fixture::kHighSize);
        ASSERT_NE(high, nullptr);
        EXPECT_TRUE(high->readable);
    }
}

TEST_P(ProcessServicesContract, EveryRegionTheMapCallsReadableReads) {
    std::vector<ProcessOperation::Region> regions;
    ASSERT_EQ(ProcessOperation::ListRegions(target_->services(), target_->pid(), regions),
              ReadResult::Success);
    kernel::ProcessServices& services = target_->services();
    const kernel::Handle process =
        services.OpenProcess(kernel::kProcessVmRead | kernel::kProcessVmOperation, false,
                             static_cast<std::uint32_t>(target_->pid()));
    ASSERT_NE(process, kernel::kNoHandle);
    // Wine copies no-access and guard pages through /proc/PID/mem, so only what reads counts
    // there.
    const bool refusalsCount = !(target_->isSystem() && testsupport::RunningUnderWine());
    int readable = 0;
    for (const auto& region : regions) {
        // A 32-bit build cannot address a region that starts above 0xFFFFFFFF, so it is skipped;
        // in a 64-bit build the condition does not hold.
        if (region.start > std::numeric_limits<std::uintptr_t>::max()) {
            continue;
        }
        // Sixteen bytes from the region's start are enough as a probe; the test compares the map's
        // claim with the outcome and not the contents.
        std::array<char, 16> bytes{};
        std::uint32_t read = 0;
        const bool copied =
            services.ReadProcessMemory(process, region.start, bytes.data(), bytes.size(), &read);
        if (region.readable) {
            ++readable;
            EXPECT_TRUE(copied) << std::hex << region.start << " " << region.name;
        } else if (refusalsCount) {
            EXPECT_FALSE(copied) << std::hex << region.start << " " << region.name;
        }
    }
    // Keeps the loop from passing on an empty or wholly unreadable map. The fake alone has three
    // readable regions even without the high block: the image, the known block and the guard
    // block.
    EXPECT_GE(readable, 3);
    EXPECT_TRUE(services.CloseHandle(process));
}

TEST_P(ProcessServicesContract, ReadsTheBlockAboveFourGigabytesExactlyByItsTwelveDigits) {
    using ProcessOperation::AddressDigits;
    kernel::ProcessServices& services = target_->services();
    const std::int32_t pid = target_->pid();
    std::string hex = "before";
    // In a 32-bit build the twelve digits are still a well-formed address, so the answer is
    // ReadFailed and not InvalidArgument, and the output stays as it was.
    if (!kReachesHighBlock) {
        EXPECT_EQ(ReadMemory(services, pid, "432100000000", 1024, hex, AddressDigits::Twelve),
                  ReadResult::ReadFailed);
        EXPECT_EQ(hex, "before");
        return;
    }
    ASSERT_EQ(ReadMemory(services, pid, "432100000000", 1024, hex, AddressDigits::Twelve),
              ReadResult::Success);
    EXPECT_EQ(hex, testsupport::KnownHex(0, 1024));
    // The block starts at 0x432100000000, so this address is offset 0xAB0.
    ASSERT_EQ(ReadMemory(services, pid, "432100000ab0", 32, hex, AddressDigits::Twelve),
              ReadResult::Success);
    EXPECT_EQ(hex, testsupport::KnownHex(0xAB0, 32));
    // Offset 0xFC00 plus 1024 bytes is 0x10000, exactly the block's size, so the read takes its
    // last 1024 bytes.
    ASSERT_EQ(ReadMemory(services, pid, "43210000fc00", 1024, hex, AddressDigits::Twelve),
              ReadResult::Success);
    EXPECT_EQ(hex, testsupport::KnownHex(fixture::kHighSize - 1024, 1024));
    // The last line of the block and one beyond: nothing is returned.
    hex = "before";
    // 1040 is 1024 + 16, so the last sixteen bytes lie past the end. The part that could be read
    // must not be handed out.
    EXPECT_EQ(ReadMemory(services, pid, "43210000fc00", 1040, hex, AddressDigits::Twelve),
              ReadResult::ReadFailed);
    EXPECT_EQ(hex, "before");
    // Eight digits as ever, unless the caller allows twelve.
    EXPECT_EQ(ReadMemory(services, pid, "432100000000", 1024, hex), ReadResult::InvalidArgument);
    // Sixteen digits are refused by their number, although the value with its leading zeros is the
    // same address that was read above.
    EXPECT_EQ(ReadMemory(services, pid, "0000432100000000", 16, hex, AddressDigits::Twelve),
              ReadResult::InvalidArgument);
    EXPECT_EQ(hex, "before");
}

TEST_P(ProcessServicesContract, TheAddressSpaceIsAsWideAsTheBuildAndHoldsEveryRegion) {
    kernel::AddressSpace space;
    ASSERT_EQ(ProcessOperation::QueryAddressSpace(target_->services(), target_->pid(), space),
              ReadResult::Success);
    std::vector<ProcessOperation::Region> regions;
    ASSERT_EQ(ProcessOperation::ListRegions(target_->services(), target_->pid(), regions),
              ReadResult::Success);
    if (kReachesHighBlock) {
        EXPECT_EQ(space.bits, 64u);
        // The upper end must lie beyond the high block yet below 2^47, so a width that was merely
        // guessed as the full 64 bits does not pass.
        EXPECT_GT(space.userEnd, fixture::kHighBase + fixture::kHighSize);
        EXPECT_LT(space.userEnd, std::uint64_t{0x8000'0000'0000});
    } else {
        EXPECT_EQ(space.bits, 32u);
    }
    // The base is widened before the addition, so that the sum is taken in 64 bits whatever the
    // type of the constants.
    EXPECT_GT(space.userEnd, std::uint64_t{fixture::kLargeBase} + fixture::kLargeSize);
    for (const auto& region : regions) {
        // The old system call page lies in the kernel's half, where every process sees it.
        if (region.kind != kernel::RegionKind::Vsyscall) {
            EXPECT_LE(region.end, space.userEnd) << std::hex << region.start << " " << region.name;
        }
    }
}

TEST_P(ProcessServicesContract, AProcessThatHasEndedHasNoMapAndNoWidth) {
    const std::int32_t pid = target_->pid();
    target_->End();
    // One region and the odd values 1 and 2 are markers. A failed query that cleared the vector or
    // reset the width would change them, and the last two checks would tell.
    std::vector<ProcessOperation::Region> regions(1);
    kernel::AddressSpace space{.bits = 1, .userEnd = 2};
    EXPECT_EQ(ProcessOperation::ListRegions(target_->services(), pid, regions),
              ReadResult::OpenFailed);
    EXPECT_EQ(ProcessOperation::QueryAddressSpace(target_->services(), pid, space),
              ReadResult::OpenFailed);
    EXPECT_EQ(regions.size(), 1u);
    EXPECT_EQ(space.bits, 1u);
}

TEST_P(ProcessServicesContract, TheMapAndTheWidthNeedTheRightToQueryTheProcess) {
    kernel::ProcessServices& services = target_->services();
    const auto pid = static_cast<std::uint32_t>(target_->pid());
    // The rights that suffice for reading memory do not cover queries: this handle gets neither
    // the map nor the width.
    const kernel::Handle reader =
        services.OpenProcess(kernel::kProcessVmRead | kernel::kProcessVmOperation, false, pid);
    ASSERT_NE(reader, kernel::kNoHandle);
    EXPECT_EQ(services.QueryRegions(reader), std::nullopt);
    EXPECT_FALSE(services.QueryAddressSpace(reader).has_value());
    EXPECT_TRUE(services.CloseHandle(reader));
    // The limited right gives the width but not the map. Asking both of the same handle shows that
    // the two queries have different requirements.
    const kernel::Handle limited =
        services.OpenProcess(kernel::kProcessQueryLimitedInformation, false, pid);
    ASSERT_NE(limited, kernel::kNoHandle);
    EXPECT_TRUE(services.QueryAddressSpace(limited).has_value());
    EXPECT_EQ(services.QueryRegions(limited), std::nullopt);
    EXPECT_TRUE(services.CloseHandle(limited));
}

// Names the runs by implementation, so a failure reads as /Fake or /System at the end of the test
// name instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Implementations, ProcessServicesContract,
                         testing::ValuesIn(kImplementations),
                         [](const testing::TestParamInfo<Implementation>& info) {
                             return info.param.name;
                         });

// A copy of the fixture under another file name, removed again on destruction.
class FixtureCopy {
public:
    // The copy goes into the original's folder. Overwriting lets the test run again when an
    // earlier run was cut short and left its copy behind.
    explicit FixtureCopy(const std::u8string& name)
        : path_(std::filesystem::path(testsupport::FixtureProcess::ExecutablePath()).parent_path() /
                std::filesystem::path(name)) {
        std::filesystem::copy_file(testsupport::FixtureProcess::ExecutablePath(), path_,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    ~FixtureCopy() {
        // The overload with an error code reports failure without throwing, which matters in a
        // destructor; a copy that cannot be removed is left where it is.
        std::error_code error;
        std::filesystem::remove(path_, error);
    }
    // Two objects with the same path would both remove the file, the first of them while the other
    // still relied on it.
    FixtureCopy(const FixtureCopy&) = delete;
    FixtureCopy& operator=(const FixtureCopy&) = delete;
    // Returns the path as UTF-8, copied byte by byte. path::string() would go through the ANSI
    // code page on Windows and could lose these characters.
    [[nodiscard]] std::string path() const {
        const std::u8string utf8 = path_.u8string();
        return {utf8.begin(), utf8.end()};
    }

private:
    std::filesystem::path path_;
};

// Korean, Japanese, an emoji beyond the 16-bit plane and Greek: no ANSI code page holds them all.
constexpr char8_t kWideName[] = u8"한국어テスト😀Ελληνικά.exe";

TEST(ProcessServicesNames, ANameOutsideTheAnsiCodePageIsListedWhole) {
    // The array includes its terminating zero, which the -1 leaves out; otherwise the name would
    // be one character longer than the listed one and never match.
    const std::string name(std::begin(kWideName), std::end(kWideName) - 1);
    std::unique_ptr<FixtureCopy> copy;
    try {
        copy = std::make_unique<FixtureCopy>(kWideName);
    } catch (const std::filesystem::filesystem_error& error) {
        GTEST_SKIP() << "no file of that name can be made here: " << error.what();
    }
    // Declared after copy and therefore destroyed before it: the program has ended by the time its
    // file is removed, and Windows does not delete the file of a running program.
    const testsupport::FixtureProcess target(copy->path());
    testsupport::FakeServices fake;
    // The fake's ANSI bytes have '?' for what their code page lacks, as the platform's have.
    fake.snapshot = {{static_cast<std::uint32_t>(target.pid()), "C:\\fixture\\???????????.exe",
                      "C:\\fixture\\" + name}};
    for (kernel::ProcessServices* services :
         {static_cast<kernel::ProcessServices*>(&fake), &kernel::SystemServices()}) {
        const char* what = services == &fake ? "fake" : "system";
        testsupport::StringList names;
        testsupport::StringList ids;
        ASSERT_EQ(ProcessOperation::ListProcesses(*services, names, ids), ListResult::Listed)
            << what;
        // The row is found by ID and not by name, so a mangled name is reported as a wrong name
        // and not as a missing process.
        const auto row = std::find(ids.rows.begin(), ids.rows.end(), std::to_string(target.pid()));
        ASSERT_NE(row, ids.rows.end()) << what;
        EXPECT_EQ(names.rows[static_cast<std::size_t>(row - ids.rows.begin())], name) << what;
    }
}

struct ReadFailure {
    const char* name;
    std::uint32_t address;
    std::int32_t count;
    // Wine reads another process through /proc/PID/mem, which copies pages that are reserved
    // or no-access; Windows refuses them.
    bool wineReads;
};

void PrintTo(const ReadFailure& failure, std::ostream* os) {
    *os << failure.name;
}

// The ranges vary in how much of them is unreadable. Sixteen bytes from 15 before the page take
// one byte of it, enough to fail the whole read; 2048 from 1024 before it are half readable.
const ReadFailure kReadFailures[] = {
    {"NothingMapped", fixture::kUnmappedBase, 1024, false},
    {"ReservedNeverCommitted", fixture::kReservedBase, 1024, true},
    {"RunsIntoTheNoAccessPage", fixture::kNoAccessPage - 1024, 2048, true},
    {"EndsOneByteIntoTheNoAccessPage", fixture::kNoAccessPage - 15, 16, true},
    {"WithinTheNoAccessPage", fixture::kNoAccessPage, 16, true},
};

// The parameter is a pair, so two implementations and five failures make ten tests. With no
// fixture code, the test body makes its own target.
class ReadFailureContract : public testing::TestWithParam<std::tuple<Implementation, ReadFailure>> {
};

TEST_P(ReadFailureContract, LeavesTheOutputUntouched) {
    const auto& [implementation, failure] = GetParam();
    const std::unique_ptr<Target> target = implementation.make();
    // Decided at run time, as it depends on the target and on where the tests run. The fake still
    // has to refuse these reads under Wine.
    if (failure.wineReads && target->isSystem() && testsupport::RunningUnderWine()) {
        GTEST_SKIP() << "Wine reads reserved and no-access pages of another process, through "
                        "/proc/PID/mem, where Windows refuses them";
    }
    std::string out = "before";
    EXPECT_EQ(ReadMemory(target->services(), target->pid(), testsupport::Hex8(failure.address),
                         failure.count, out),
              ReadResult::ReadFailed);
    EXPECT_EQ(out, "before");
}

INSTANTIATE_TEST_SUITE_P(
    Implementations, ReadFailureContract,
    testing::Combine(testing::ValuesIn(kImplementations), testing::ValuesIn(kReadFailures)),
    [](const testing::TestParamInfo<std::tuple<Implementation, ReadFailure>>& info) {
        // Joins the two names, as in System_NothingMapped, which keeps each generated name unique.
        return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
    });

TEST(SystemServices, AProcessStartedAfterAnotherEndedDoesNotSeemToHaveStartedBefore) {
    kernel::ProcessServices& services = kernel::SystemServices();
    std::optional<std::uint64_t> first;
    {
        // The inner block ends this process before the later one is started; the start time is
        // kept outside it for the comparison.
        const testsupport::FixtureProcess earlier;
        first = services.ProcessStartTime(static_cast<std::uint32_t>(earlier.pid()));
    }
    ASSERT_TRUE(first.has_value());
    const testsupport::FixtureProcess later;
    const std::optional<std::uint64_t> next =
        services.ProcessStartTime(static_cast<std::uint32_t>(later.pid()));
    ASSERT_TRUE(next.has_value());
    // On Linux the clock counts hundredths of a second, so two processes may share a tick; only
    // an ID that comes round again is promised another value.
    EXPECT_GE(*next, *first);
}

}  // namespace
