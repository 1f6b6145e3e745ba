#pragma once

// The memory map of a process as rows of text, and what picking a row asks the next dump for,
// with no window.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "process_operation.h"

namespace view {

inline constexpr std::array<std::string_view, 6> kMemoryMapColumns{
    "開始アドレス", "終了アドレス", "サイズ", "保護", "種類", "ファイル／名前"};

// The texts of one row, a column each. Addresses are upper-case hex of 8 digits for a 32-bit
// process and 12 for a 64-bit one (more where a region lies beyond them), the end one past the
// region's last byte; the size is hex without leading zeros; the protection is "r", "w", "x" or
// "-" for each right, "g" after them for a guard page, "予約" for address space held but not
// committed.
struct MemoryMapRow {
    std::string start;
    std::string end;
    std::string size;
    std::string protection;
    std::string kind;
    std::string name;
};

// What a pick of a row puts into the request boxes.
struct RegionPick {
    std::string addressText;  // the region's start, 8 digits or more
    std::int32_t byteCount;   // a multiple of 1024, at least 1024
    bool needsWideAddresses;  // the start lies above kHighestAddress
};

class MemoryMap {
public:
    // `addressBits`: 32 or 64 (kernel::AddressSpace::bits). The regions are in address order,
    // as ProcessOperation::ListRegions gives them.
    MemoryMap(std::vector<ProcessOperation::Region> regions, std::uint32_t addressBits);

    [[nodiscard]] std::size_t size() const { return regions_.size(); }
    [[nodiscard]] const std::vector<MemoryMapRow>& rows() const { return rows_; }
    [[nodiscard]] const ProcessOperation::Region& region(std::size_t row) const {
        return regions_[row];
    }

    // The start and the lesser of the region's size and `byteCountLimit`, cut down to a
    // multiple of 1024 but never below it; nothing for a row that cannot be read, or whose
    // start no address box can hold.
    [[nodiscard]] std::optional<RegionPick> Pick(std::size_t row,
                                                 std::int64_t byteCountLimit) const;

    // The first row of the process's own executable; nothing when it has none.
    [[nodiscard]] std::optional<std::size_t> OwnImageRow() const;
    // The row of the region that holds `address`, or else of the first one above it, or else
    // the last row; nothing in an empty map.
    [[nodiscard]] std::optional<std::size_t> RowNear(std::uint64_t address) const;

private:
    std::vector<ProcessOperation::Region> regions_;
    std::vector<MemoryMapRow> rows_;
};

// The texts of one region's row (see MemoryMapRow).
[[nodiscard]] MemoryMapRow RowTexts(const ProcessOperation::Region& region,
                                    std::uint32_t addressBits);

}  // namespace view
