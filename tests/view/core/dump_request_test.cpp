// What CheckDumpRequest accepts and how it rejects the rest: the first failing test decides.

#include <gtest/gtest.h>

#include <string>

#include "dump_request.h"

using view::CheckDumpRequest;
using view::DumpRejection;
using view::DumpRequest;
using view::RequestBox;

namespace {

// Besides Accepted there is one value for each rejection. The cases pin the order of the tests:
// "123" with no byte count gives BytesEmpty, though 3 is a wrong last digit, and "3FFFF" gives
// LastDigit, though it also lies below the range.
enum class Outcome { Accepted, AddressEmpty, BytesEmpty, LastDigit, AddressRange, BytesRange };

struct Expected {
    const char* message;
    const char* title;
    RequestBox focus;
};

// Maps a rejection to the texts and the box that gets the focus. Both request tests share it, so a
// change of wording here applies to the narrow and the wide range alike. The switch has no
// default, which lets a compiler warn when a new Outcome is left out.
Expected ExpectedRejection(Outcome outcome) {
    switch (outcome) {
        case Outcome::AddressEmpty:
            return {"アドレスの値が入力されていません", "入力エラー", RequestBox::Address};
        case Outcome::BytesEmpty:
            return {"バイト数が入力されていません", "入力エラー", RequestBox::Bytes};
        // The test looks at the last character of the text, before any parsing: "40000g" ends up
        // here, whereas "4G0000" ends in 0 and fails only as a range error.
        case Outcome::LastDigit:
            return {"アドレスの下１桁は「０」にしてください。", "入力エラー", RequestBox::Address};
        case Outcome::AddressRange:
            return {"アドレスの範囲が正しくありません", "範囲エラー", RequestBox::Address};
        case Outcome::BytesRange:
            return {"バイト数の値が正しくありません", "範囲エラー", RequestBox::Bytes};
        case Outcome::Accepted:
            break;
    }
    // Reached for Accepted only, with null texts; the loops below go on to the next case before
    // they would ask for it.
    return {};
}

struct Case {
    const char* address;
    const char* bytes;
    Outcome outcome;
    // Signed, since a negative multiple of 1024 such as -1024 is accepted; rejected cases leave it
    // at 0 and it is not compared.
    std::int32_t count = 0;  // when accepted
};

TEST(CheckDumpRequest, AnswersEveryRequestWithTheFirstFailingTest) {
    // The bounds are tried one step of 16 apart: 400000 passes and 3FFFF0 does not, 7FFFFBF0
    // passes and 7FFFFC00 does not. Byte counts must be multiples of 1024 that fit 32 signed bits:
    // 2147482624 is 2^31 - 1024, the largest, while 2147483648 is one past the type. The length of
    // the address counts as well as its value, so "0000400000", ten digits, is refused although it
    // equals 400000.
    const Case cases[] = {
        {"400000", "1024", Outcome::Accepted, 1024},
        {"00400000", "1024", Outcome::Accepted, 1024},
        {"7FFFFBF0", "1024", Outcome::Accepted, 1024},
        {"7ffffbf0", "1024", Outcome::Accepted, 1024},
        {"400000", "2048", Outcome::Accepted, 2048},
        {"400000", "1048576", Outcome::Accepted, 1048576},
        {"400000", "01024", Outcome::Accepted, 1024},
        {"400000", "0", Outcome::Accepted, 0},
        {"400000", "-1024", Outcome::Accepted, -1024},
        {"400000", "2147482624", Outcome::Accepted, 2147482624},
        {"7FFFFC00", "1024", Outcome::AddressRange},
        {"3FFFF0", "1024", Outcome::AddressRange},
        {"0", "1024", Outcome::AddressRange},
        {"FFFFFFF0", "1024", Outcome::AddressRange},
        {"80000000", "1024", Outcome::AddressRange},
        {"40000F", "1024", Outcome::LastDigit},
        {"3FFFF", "1024", Outcome::LastDigit},
        {"", "", Outcome::AddressEmpty},
        {"", "1000", Outcome::AddressEmpty},
        {"123", "", Outcome::BytesEmpty},
        {"400000", "1000", Outcome::BytesRange},
        {"400000", "1023", Outcome::BytesRange},
        // Pasted texts that no filter would have let through.
        {"4G0000", "1024", Outcome::AddressRange},
        {" 400000", "1024", Outcome::AddressRange},
        {"0x400000", "1024", Outcome::AddressRange},
        {"4000000000", "1024", Outcome::AddressRange},
        {"0000400000", "1024", Outcome::AddressRange},
        {"アドレス0", "1024", Outcome::AddressRange},
        {"400000", "2147483648", Outcome::BytesRange},
        {"400000", "9999999999", Outcome::BytesRange},
        {"400000", "+1024", Outcome::BytesRange},
        {"400000", " 1024", Outcome::BytesRange},
        {"400000", "1024 ", Outcome::BytesRange},
        {"400000", "1,024", Outcome::BytesRange},
        {"400000", "１０２４", Outcome::BytesRange},
        {"40000g", "abc", Outcome::LastDigit},
    };
    for (const Case& c : cases) {
        // Without a third argument the narrow range applies.
        const auto answer = CheckDumpRequest(c.address, c.bytes);
        // The quotes keep leading and trailing blanks visible in a failure message, which "
        // 400000" and "1024 " need.
        const std::string where = std::string("'") + c.address + "' '" + c.bytes + "'";
        if (c.outcome == Outcome::Accepted) {
            const auto* request = std::get_if<DumpRequest>(&answer);
            // An ASSERT leaves the whole test, so the null pointer is not dereferenced below, and
            // the cases after a failing one do not run.
            ASSERT_NE(request, nullptr) << where;
            // The address comes back as typed, with its leading zeros and letter case, while the
            // byte count comes back as a number: "01024" gives 1024.
            EXPECT_EQ(request->addressText, c.address) << where;
            EXPECT_EQ(request->byteCount, c.count) << where;
            continue;
        }
        const auto* rejection = std::get_if<DumpRejection>(&answer);
        ASSERT_NE(rejection, nullptr) << where;
        const Expected want = ExpectedRejection(c.outcome);
        EXPECT_EQ(rejection->message, want.message) << where;
        EXPECT_EQ(rejection->title, want.title) << where;
        EXPECT_EQ(rejection->focus, want.focus) << where;
    }
}

// x86-64 Linux ends a 64-bit process's user space at 7FFF'FFFF'F000, 64-bit Windows at
// 7FFF'FFFF'0000.
constexpr std::uint64_t kLinuxUserEnd = 0x7FFF'FFFF'F000;
constexpr std::uint64_t kWindowsUserEnd = 0x7FFF'FFFF'0000;

TEST(CheckDumpRequest, WideAddressesReachTheLastBlockOfUserSpaceWithTheSameMessages) {
    struct WideCase {
        // The first address past user space, so a block may end exactly on it: 7FFFFFFFEC00 + 400
        // hex = 7FFFFFFFF000 is accepted.
        std::uint64_t userEnd;
        const char* address;
        const char* bytes;
        Outcome outcome;
    };
    // The same text can change its outcome with the range: 7FFFFFFFEC00 is the last start for the
    // Linux end but too high for the Windows one, and FFFFFFF0, refused in the narrow range, is
    // accepted here.
    const WideCase cases[] = {
        {kLinuxUserEnd, "7FFFFFFFEC00", "1024", Outcome::Accepted},
        {kLinuxUserEnd, "7fffffffec00", "1024", Outcome::Accepted},
        {kLinuxUserEnd, "7FFFFFFFEC10", "1024", Outcome::AddressRange},
        {kLinuxUserEnd, "7FFFFFFFF000", "1024", Outcome::AddressRange},
        {kLinuxUserEnd, "FFFFFFFFFFF0", "1024", Outcome::AddressRange},
        {kLinuxUserEnd, "7FFFFFFFEC01", "1024", Outcome::LastDigit},
        {kWindowsUserEnd, "7FFFFFFEFC00", "1024", Outcome::Accepted},
        {kWindowsUserEnd, "7FFFFFFEFC10", "1024", Outcome::AddressRange},
        {kWindowsUserEnd, "7FFFFFFFEC00", "1024", Outcome::AddressRange},
        // The same low end as ever; the narrow range's top and what lies past it are in.
        {kLinuxUserEnd, "400000", "1024", Outcome::Accepted},
        {kLinuxUserEnd, "000000400000", "1024", Outcome::Accepted},
        {kLinuxUserEnd, "3FFFF0", "1024", Outcome::AddressRange},
        {kLinuxUserEnd, "0", "1024", Outcome::AddressRange},
        {kLinuxUserEnd, "7FFFFC00", "1024", Outcome::Accepted},
        {kLinuxUserEnd, "FFFFFFF0", "1024", Outcome::Accepted},
        {kLinuxUserEnd, "432100000000", "65536", Outcome::Accepted},
        // Twelve digits at most, as the box holds.
        {kLinuxUserEnd, "0432100000000", "1024", Outcome::AddressRange},
        {kLinuxUserEnd, "", "1024", Outcome::AddressEmpty},
        {kLinuxUserEnd, "432100000000", "", Outcome::BytesEmpty},
        {kLinuxUserEnd, "432100000000", "1000", Outcome::BytesRange},
        {kLinuxUserEnd, "43210000000G", "1024", Outcome::LastDigit},
        {kLinuxUserEnd, "4321000000G0", "1024", Outcome::AddressRange},
    };
    for (const WideCase& c : cases) {
        const auto answer = CheckDumpRequest(c.address, c.bytes, view::WideRange(c.userEnd));
        const std::string where = std::string("'") + c.address + "' '" + c.bytes + "'";
        if (c.outcome == Outcome::Accepted) {
            const auto* request = std::get_if<DumpRequest>(&answer);
            ASSERT_NE(request, nullptr) << where;
            // Only the text is compared, as a WideCase holds no expected count.
            EXPECT_EQ(request->addressText, c.address) << where;
            continue;
        }
        const auto* rejection = std::get_if<DumpRejection>(&answer);
        ASSERT_NE(rejection, nullptr) << where;
        const Expected want = ExpectedRejection(c.outcome);
        EXPECT_EQ(rejection->message, want.message) << where;
        EXPECT_EQ(rejection->title, want.title) << where;
        EXPECT_EQ(rejection->focus, want.focus) << where;
    }
}

TEST(CheckDumpRequest, TheWideRangeEndsAtTheLastStartWhoseBlockEndsInUserSpace) {
    // The top is the end of user space less one block of 1024 bytes, 400 hex: 7FFFFFFFF000 - 400 =
    // 7FFFFFFFEC00, and 7FFFFFFF0000 - 400 = 7FFFFFFEFC00.
    EXPECT_EQ(view::WideRange(kLinuxUserEnd).highest, 0x7FFF'FFFF'EC00u);
    EXPECT_EQ(view::WideRange(kWindowsUserEnd).highest, 0x7FFF'FFFE'FC00u);
    EXPECT_EQ(view::WideRange(kLinuxUserEnd).lowest, 0x00400000u);
    EXPECT_EQ(view::WideRange(kLinuxUserEnd).digits, ProcessOperation::AddressDigits::Twelve);
    EXPECT_EQ(view::kNarrowRange.highest, 0x7FFFFBF0u);
    EXPECT_EQ(view::kNarrowRange.digits, ProcessOperation::AddressDigits::Eight);
}

// The low end is written with eight digits in both ranges, 00400000, even where the high end takes
// twelve. The wide label also has a shorter wording before the range, so the two texts differ in
// more than their digits.
TEST(AddressLabelText, ShowsTheRangeInFullWidthDigits) {
    EXPECT_EQ(view::AddressLabelText(view::kNarrowRange),
              "読み込み元のアドレス（１６進数で入力）（００４０００００～７ＦＦＦＦＢＦ０）");
    EXPECT_EQ(
        view::AddressLabelText(view::WideRange(kLinuxUserEnd)),
        "読み込み元のアドレス（１６進）（００４０００００～７ＦＦＦＦＦＦＦＥＣ００）");
    EXPECT_EQ(
        view::AddressLabelText(view::WideRange(kWindowsUserEnd)),
        "読み込み元のアドレス（１６進）（００４０００００～７ＦＦＦＦＦＦＥＦＣ００）");
}

}  // namespace
