#include "frm_memory_map.h"

#include <string>
#include <utility>

#include "frm_memory_map_layout.h"
#include "program.h"

namespace view {

namespace {

namespace layout = memory_map_layout;

[[nodiscard]] std::vector<toolkit::ListView::Column> Columns() {
    return {
        {kMemoryMapColumns[0].data(), layout::kAddressColumn, false},
        {kMemoryMapColumns[1].data(), layout::kAddressColumn, false},
        {kMemoryMapColumns[2].data(), layout::kSizeColumn, true},
        {kMemoryMapColumns[3].data(), layout::kProtectionColumn, false},
        {kMemoryMapColumns[4].data(), layout::kKindColumn, false},
        {kMemoryMapColumns[5].data(), layout::kNameColumn, false},
    };
}

[[nodiscard]] std::vector<toolkit::ListView::Row> Rows(const MemoryMap& map) {
    std::vector<toolkit::ListView::Row> rows;
    rows.reserve(map.rows().size());
    for (const MemoryMapRow& row : map.rows()) {
        rows.push_back({row.start, row.end, row.size, row.protection, row.kind, row.name});
    }
    return rows;
}

// The messages of a map that cannot be taken, as a dump says them.
void SayWhy(toolkit::Window& speaker, ProcessOperation::ReadResult result) {
    if (result == ProcessOperation::ReadResult::OpenFailed) {
        toolkit::ShowMessage(speaker, "プロセスのオープンに失敗しました", "オープンエラー");
    } else {
        toolkit::ShowMessage(speaker, "メモリデータの読み込みに失敗しました", "リードエラー");
    }
}

}  // namespace

frmMemoryMap::frmMemoryMap(toolkit::Window& owner, MemoryMapHost& host)
    : Window("メモリマップ", layout::kClientWidth, layout::kClientHeight, &owner),
      owner_(owner),
      host_(host),
      lvwRegions(*this, layout::lvwRegions, Columns(), layout::kRowFont),
      cmdRefresh(*this, layout::cmdRefresh, "更新") {
    lvwRegions.OnActivate([this](int row) { lvwRegions_Activate(row); });
    cmdRefresh.OnClick([this] { cmdRefresh_Click(); });
    // The map goes with its dump window; closing it only puts it away. A tool window, it
    // closes on Esc as a dialog box does.
    OnCloseBox([this] { Close(); });
    OnEscape([this] { Close(); });
    ApplyTabOrder();
    lvwRegions.Focus();
}

frmMemoryMap::~frmMemoryMap() = default;

void frmMemoryMap::Open() {
    // Until it is on screen, the dump window speaks for it.
    if (!Refresh(IsVisible() ? static_cast<toolkit::Window&>(*this) : owner_)) {
        return;
    }
    if (!IsVisible()) {
        KeepClearOfTheListing();
    }
    Show();
    Activate();
    lvwRegions.Focus();
}

void frmMemoryMap::KeepClearOfTheListing() {
    if (!placed_ || Covers(host_.ListingBox())) {
        PlaceBeside(owner_, host_.RequestControls(), host_.ListingBox());
        placed_ = true;
    }
}

void frmMemoryMap::Close() {
    Hide();
    // The keys go back to the dump window, where they were.
    owner_.Activate();
}

void frmMemoryMap::SetPicksEnabled(bool enabled) {
    lvwRegions.SetEnabled(enabled);
}

bool frmMemoryMap::Refresh(toolkit::Window& speaker) {
    // Where the user was in the map before, by the regions' addresses, to find again.
    std::optional<std::uint64_t> selectedStart;
    std::optional<std::uint64_t> topStart;
    if (map_) {
        if (const int row = lvwRegions.SelectedIndex(); row >= 0) {
            selectedStart = map_->region(static_cast<std::size_t>(row)).start;
        }
        if (const int row = lvwRegions.TopRow(); row >= 0) {
            topStart = map_->region(static_cast<std::size_t>(row)).start;
        }
    }
    std::vector<ProcessOperation::Region> regions;
    std::uint32_t addressBits = 32;
    const ProcessOperation::ReadResult result = host_.TakeRegions(regions, addressBits);
    if (result != ProcessOperation::ReadResult::Success) {
        map_.reset();
        lvwRegions.SetRows({});
        SayWhy(speaker, result);
        return false;
    }
    map_.emplace(std::move(regions), addressBits);
    lvwRegions.SetRows(Rows(*map_));
    if (map_->size() == 0) {
        return true;
    }
    if (topStart) {
        lvwRegions.ScrollToTop(static_cast<int>(*map_->RowNear(*topStart)));
    }
    // The process's own executable is where most looks begin.
    const std::optional<std::size_t> selected =
        selectedStart ? map_->RowNear(*selectedStart) : map_->OwnImageRow();
    lvwRegions.Select(static_cast<int>(selected.value_or(0)));
    return true;
}

void frmMemoryMap::lvwRegions_Activate(int row) {
    if (!map_ || !lvwRegions.IsEnabled()) {
        return;
    }
    const std::optional<RegionPick> pick =
        map_->Pick(static_cast<std::size_t>(row), host_.PickLimit());
    if (!pick) {
        // What a dump of it would say; nothing is read.
        toolkit::ShowMessage(*this, "メモリデータの読み込みに失敗しました", "リードエラー");
        return;
    }
    // The map stays in front of the dump window: it gives way to the listing to come.
    KeepClearOfTheListing();
    host_.DumpPick(*pick);
}

}  // namespace view
