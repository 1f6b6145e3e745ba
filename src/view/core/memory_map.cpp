/*
 * Turns a process's regions into display rows once, at construction, and answers questions about
 * them by row index. Regions and rows stay parallel, so an index from the list on screen serves
 * both. Pick turns a row into the address and byte count of a dump request, while OwnImageRow and
 * RowNear find the row to select or scroll to, the latter relying on the regions' address order.
 */
#include "memory_map.h"

#include <algorithm>
#include <utility>

#include "dump_request.h"

namespace view {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// Upper-case hex of at least `places` digits.
[[nodiscard]] std::string Hex(std::uint64_t value, int places) {
    // Widens rather than cutting high digits: 0x123456789 asked for in 8 places comes out with 9.
    // The limit of 16 also keeps the shift below 64 bits.
    while (places < 16 && (value >> (4 * places)) != 0) {
        ++places;
    }
    std::string text(static_cast<std::size_t>(places), '0');
    for (int place = 0; place < places; ++place) {
        text[static_cast<std::size_t>(places - 1 - place)] = kDigits[(value >> (4 * place)) & 0x0F];
    }
    return text;
}

[[nodiscard]] std::string ProtectionText(const ProcessOperation::Region& region) {
    // Reserved space is answered first, so its right and guard flags are never shown.
    if (region.reserved) {
        return "予約";
    }
    std::string text = {region.read ? 'r' : '-', region.write ? 'w' : '-',
                        region.execute ? 'x' : '-'};
    if (region.guard) {
        text.push_back('g');
    }
    return text;
}

[[nodiscard]] std::string_view KindText(const ProcessOperation::Region& region) {
    using kernel::RegionKind;
    // Takes precedence over the region's kind, so the process's own executable is told apart from
    // other images.
    if (region.ownImage) {
        return "実行ファイル";
    }
    switch (region.kind) {
        case RegionKind::Private:
            return "プライベート";
        case RegionKind::Image:
            return "イメージ";
        case RegionKind::MappedFile:
            return "マップファイル";
        case RegionKind::Heap:
            return "ヒープ";
        case RegionKind::Stack:
            return "スタック";
        case RegionKind::Vdso:
            return "vdso";
        case RegionKind::Vvar:
            return "vvar";
        case RegionKind::Vsyscall:
            return "vsyscall";
        case RegionKind::Other:
            break;
    }
    return "その他";
}

// The highest start any address box holds: 12 digits.
constexpr std::uint64_t kLargestStart = 0xFFFF'FFFF'FFFF;

}  // namespace

MemoryMapRow RowTexts(const ProcessOperation::Region& region, std::uint32_t addressBits) {
    const int places = addressBits > 32 ? 12 : 8;
    return MemoryMapRow{.start = Hex(region.start, places),
                        .end = Hex(region.end, places),
                        .size = Hex(region.end - region.start, 1),
                        .protection = ProtectionText(region),
                        .kind = std::string(KindText(region)),
                        .name = region.name};
}

MemoryMap::MemoryMap(std::vector<ProcessOperation::Region> regions, std::uint32_t addressBits)
    : regions_(std::move(regions)) {
    rows_.reserve(regions_.size());
    for (const auto& region : regions_) {
        rows_.push_back(RowTexts(region, addressBits));
    }
}

std::optional<RegionPick> MemoryMap::Pick(std::size_t row, std::int64_t byteCountLimit) const {
    // Also turns away a negative list index, which becomes a huge value once cast to std::size_t.
    if (row >= regions_.size()) {
        return std::nullopt;
    }
    const ProcessOperation::Region& region = regions_[row];
    if (!region.readable || region.start > kLargestStart) {
        return std::nullopt;
    }
    // Below kByteCountLimit, so that the read takes it, and a multiple of the step.
    const std::int64_t largest = ProcessOperation::kByteCountLimit - kByteCountStep;
    // The minimum is taken unsigned, before the cast, so that a huge region cannot turn into a
    // negative size.
    const auto size = static_cast<std::int64_t>(
        std::min<std::uint64_t>(region.end - region.start, static_cast<std::uint64_t>(largest)));
    // A region of 6656 bytes under a limit of 5000 gives 5000, cut to 4096. A limit of 500 is cut
    // to 0 and then raised to 1024, as is a region smaller than one step.
    std::int64_t count = std::min({size, byteCountLimit, largest});
    count -= count % kByteCountStep;
    count = std::max<std::int64_t>(count, kByteCountStep);
    // The digit count does not decide the width: 7FFFFC00 has 8 digits yet lies above
    // kHighestAddress, so it needs wide addresses.
    return RegionPick{.addressText = Hex(region.start, 8),
                      .byteCount = static_cast<std::int32_t>(count),
                      .needsWideAddresses = region.start > kHighestAddress};
}

std::optional<std::size_t> MemoryMap::OwnImageRow() const {
    const auto own = std::find_if(regions_.begin(), regions_.end(),
                                  [](const ProcessOperation::Region& r) { return r.ownImage; });
    if (own == regions_.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(own - regions_.begin());
}

std::optional<std::size_t> MemoryMap::RowNear(std::uint64_t address) const {
    if (regions_.empty()) {
        return std::nullopt;
    }
    // Finds the first region ending above the address by binary search. Ends are exclusive: with
    // regions 1000 to 2000 and 3000 to 4000, address 2000 gives row 1.
    const auto near = std::partition_point(
        regions_.begin(), regions_.end(),
        [address](const ProcessOperation::Region& r) { return r.end <= address; });
    // Past every region the search stops one beyond the last row, so it steps back; the empty
    // check above keeps this from wrapping below 0.
    return static_cast<std::size_t>(near - regions_.begin()) - (near == regions_.end() ? 1 : 0);
}

}  // namespace view
