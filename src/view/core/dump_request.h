#pragma once

// The test of what the user entered for the next dump, with no window and no side effects.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "address_digits.h"

namespace view {

inline constexpr std::uint32_t kLowestAddress = 0x00400000;
inline constexpr std::uint32_t kHighestAddress = 0x7FFFFBF0;
inline constexpr std::int32_t kByteCountStep = 1024;

// Where a dump may start, both ends included, and how many digits its address text may hold.
struct AddressRange {
    std::uint64_t lowest = kLowestAddress;
    std::uint64_t highest = kHighestAddress;
    ProcessOperation::AddressDigits digits = ProcessOperation::AddressDigits::Eight;
};

// 00400000 to 7FFFFBF0 in up to 8 digits.
inline constexpr AddressRange kNarrowRange{};

// Up to 12 digits, from 00400000 to the highest start whose kByteCountStep bytes end below
// `userEnd` (kernel::AddressSpace::userEnd).
[[nodiscard]] AddressRange WideRange(std::uint64_t userEnd);

// The label over the address box, its range in full-width digits of at least 8 places:
// "読み込み元のアドレス（１６進数で入力）（００４０００００～７ＦＦＦＦＢＦ０）" for kNarrowRange;
// wider ranges say only （１６進）, so that the whole range fits in the label.
[[nodiscard]] std::string AddressLabelText(const AddressRange& range);

struct DumpRequest {
    std::string addressText;
    std::int32_t byteCount;
};

enum class RequestBox { Address, Bytes };

struct DumpRejection {
    std::string_view message;  // UTF-8
    std::string_view title;
    RequestBox focus;
};

// Five tests in a fixed order; the first that fails decides. Texts that no filter would have
// let through (pasted ones), and address texts of more digits than `range` allows, fail the
// range test of their box.
[[nodiscard]] std::variant<DumpRequest, DumpRejection> CheckDumpRequest(
    std::string_view addressText, std::string_view byteCountText,
    const AddressRange& range = kNarrowRange);

}  // namespace view
