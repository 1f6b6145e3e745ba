// ReadMemory over the fake services: the order of its steps and what it leaves behind.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_services.h"
#include "process_operation.h"

using ProcessOperation::ReadMemory;
using ProcessOperation::ReadResult;
using testsupport::FakeServices;

namespace {

// Runs ReadMemory against a fake that holds process memory and logs the calls made on it, so that
// the result code, the calls and the output string can be checked together. The tests pin down one
// order: the arguments are checked, the process is opened, the address is parsed, the block is
// read, the handle is closed, and only then is the output written. A failure at any of these steps
// leaves the output string as the caller had it. ParseHexAddress, which decides what counts as an
// address, is also tested alone at the end.
constexpr std::uint32_t kPid = 77;
constexpr std::uint32_t kBase = 0x00400000;

// The block starts at kBase, so the address "400000" names its first byte. A read that starts
// outside the block or runs past its end is expected to fail.
FakeServices WithBytes(std::vector<std::uint8_t> bytes) {
    FakeServices fake;
    fake.processes[kPid] = {{kBase, std::move(bytes), true}};
    return fake;
}

TEST(ReadMemory, InvalidArgumentsReturnOneBeforeAnythingIsOpened) {
    struct Case {
        const char* what;
        std::int32_t pid;
        std::string address;
        std::int32_t count;
    };
    // Process 999 does not exist, yet its rows expect InvalidArgument and not OpenFailed, because
    // the arguments are checked before the open. At two digits a byte, 2^30 bytes would need 2^31
    // characters, one more than a signed 32-bit count can hold.
    const Case cases[] = {
        {"empty address", static_cast<std::int32_t>(kPid), "", 1024},
        {"empty address, no such process", 999, "", 1024},
        {"empty address, count 0", 999, "", 0},
        {"empty address, negative count", 999, "", -1024},
        {"count 0", static_cast<std::int32_t>(kPid), "400000", 0},
        {"negative count", static_cast<std::int32_t>(kPid), "400000", -1},
        {"count of 2^30", static_cast<std::int32_t>(kPid), "400000", 1 << 30},
    };
    for (const Case& c : cases) {
        FakeServices fake = WithBytes(std::vector<std::uint8_t>(16));
        std::string out = "before";
        EXPECT_EQ(ReadMemory(fake, c.pid, c.address, c.count, out), ReadResult::InvalidArgument)
            << c.what;
        EXPECT_TRUE(fake.calls.empty()) << c.what;
        EXPECT_EQ(out, "before") << c.what;
    }
}

TEST(ReadMemory, AnAddressThatIsNotHexIsRefusedAfterTheOpenAndTheHandleIsClosed) {
    // One address for each way to be wrong: a letter past F, nine digits, a leading space, a
    // prefix and a sign.
    for (const char* address : {"40000G", "123456789", " 400000", "0x400000", "-400000"}) {
        FakeServices fake = WithBytes(std::vector<std::uint8_t>(16));
        std::string out = "before";
        EXPECT_EQ(ReadMemory(fake, kPid, address, 16, out), ReadResult::InvalidArgument) << address;
        // Comparing the whole list also shows that no read was tried between the open and the
        // close.
        EXPECT_EQ(fake.calls, (std::vector<std::string>{"OpenProcess", "CloseHandle"})) << address;
        EXPECT_EQ(out, "before");
    }
}

TEST(ReadMemory, AProcessThatCannotBeOpenedGivesTwoWhateverTheAddressHolds) {
    // "not hex" still gives OpenFailed, since the address is parsed only once the process is open.
    for (const char* address : {"400000", "not hex"}) {
        FakeServices fake = WithBytes(std::vector<std::uint8_t>(16));
        fake.refused.insert(kPid);
        std::string out = "before";
        EXPECT_EQ(ReadMemory(fake, kPid, address, 16, out), ReadResult::OpenFailed);
        // No CloseHandle here: a refused open gives no handle to close.
        EXPECT_EQ(fake.calls, std::vector<std::string>{"OpenProcess"});
        EXPECT_EQ(out, "before");
    }
}

TEST(ReadMemory, OpensWithReadAndOperationRightsOnlyAndNotInheritable) {
    FakeServices fake = WithBytes(std::vector<std::uint8_t>(16));
    std::string out;
    ASSERT_EQ(ReadMemory(fake, kPid, "400000", 16, out), ReadResult::Success);
    // 0x18 is PROCESS_VM_READ (0x10) plus PROCESS_VM_OPERATION (0x08). The match is exact, so one
    // more right asked for fails the test.
    EXPECT_EQ(fake.lastAccess, 0x18u);
    EXPECT_FALSE(fake.lastInherit);
}

TEST(ReadMemory, ClosesTheHandleOnceOnEveryPathAfterTheOpenBeforeWritingTheOutput) {
    struct Case {
        const char* what;
        const char* address;
        std::int32_t count;
        ReadResult expected;
    };
    // "part readable" asks for 32 bytes of a 16-byte block: a partial read counts as a failure and
    // hands over nothing.
    const Case cases[] = {
        {"read", "400000", 16, ReadResult::Success},
        {"read fails", "500000", 16, ReadResult::ReadFailed},
        {"part readable", "400000", 32, ReadResult::ReadFailed},
        {"address not hex", "4z0000", 16, ReadResult::InvalidArgument},
    };
    for (const Case& c : cases) {
        FakeServices fake = WithBytes(std::vector<std::uint8_t>(16, 0xAB));
        std::string out = "before";
        // Lets the fake note what the string holds at the moment the handle is closed, which a
        // look after the call could not tell.
        fake.watchedOutput = &out;
        EXPECT_EQ(ReadMemory(fake, kPid, c.address, c.count, out), c.expected) << c.what;
        ASSERT_EQ(fake.closeCounts.size(), 1u) << c.what;
        EXPECT_EQ(fake.closeCounts.begin()->second, 1) << c.what;
        EXPECT_TRUE(fake.openHandles.empty()) << c.what;
        EXPECT_EQ(fake.outputAtClose, "before") << c.what;
        const bool read = c.expected == ReadResult::Success;
        EXPECT_EQ(out, read ? "ABABABABABABABABABABABABABABABAB" : "before") << c.what;
    }
}

TEST(ReadMemory, ReadsTheWholeBlockWithOneCallWhateverItsSize) {
    // The largest count, 1 << 20, is the whole block, and gives 2097152 characters from a single
    // read.
    for (const std::int32_t count : {1, 1024, 1 << 20}) {
        FakeServices fake = WithBytes(std::vector<std::uint8_t>(1 << 20, 0x5A));
        std::string out;
        ASSERT_EQ(ReadMemory(fake, kPid, "400000", count, out), ReadResult::Success);
        EXPECT_EQ(fake.CountCalls("ReadProcessMemory"), 1) << count;
        EXPECT_EQ(out.size(), 2u * static_cast<std::size_t>(count));
    }
}

TEST(ReadMemory, WritesEachByteAsTwoUpperCaseDigitsInMemoryOrder) {
    // The values sit where a digit changes: 9 to 10 goes from 09 to 0A, 15 to 16 from 0F to 10,
    // and 160 is A0, which needs its trailing zero.
    FakeServices fake = WithBytes({0, 9, 10, 15, 16, 160, 255, 0x4D});
    std::string out;
    ASSERT_EQ(ReadMemory(fake, kPid, "400000", 8, out), ReadResult::Success);
    EXPECT_EQ(out, "00090A0F10A0FF4D");
}

TEST(ReadMemory, TheAddressIsTheSameWhateverItsCaseAndLeadingZeros) {
    FakeServices fake;
    // Two blocks with different bytes, so that an address parsed wrongly cannot pass by reading
    // the other one.
    fake.processes[kPid] = {{0x7FFE0000, {0x12, 0x34}, true}, {kBase, {0x56, 0x78}, true}};
    const std::pair<const char*, const char*> cases[] = {
        {"7ffe0000", "1234"}, {"7FFE0000", "1234"}, {"400000", "5678"}, {"00400000", "5678"}};
    for (const auto& [address, expected] : cases) {
        std::string out;
        ASSERT_EQ(ReadMemory(fake, kPid, address, 2, out), ReadResult::Success) << address;
        EXPECT_EQ(out, expected) << address;
    }
}

TEST(ParseHexAddress, TakesOneToEightDigitsInEitherCase) {
    using ProcessOperation::ParseHexAddress;
    EXPECT_EQ(ParseHexAddress("0"), 0u);
    EXPECT_EQ(ParseHexAddress("400000"), 0x400000u);
    EXPECT_EQ(ParseHexAddress("7ffffBF0"), 0x7FFFFBF0u);
    // Eight digits reach the top of the 32-bit range; a ninth is refused below, even though its
    // value might still be small.
    EXPECT_EQ(ParseHexAddress("FFFFFFFF"), 0xFFFFFFFFu);
    for (const char* bad : {"", "123456789", "12 4", "+10", "0x10", "G"}) {
        EXPECT_FALSE(ParseHexAddress(bad)) << bad;
    }
}

}  // namespace
