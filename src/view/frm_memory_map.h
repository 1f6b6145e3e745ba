#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "command_button.h"
#include "list_view.h"
#include "memory_map.h"
#include "process_operation.h"
#include "window.h"

namespace view {

// What the memory map asks of the dump window it belongs to.
class MemoryMapHost {
public:
    virtual ~MemoryMapHost() = default;
    // The target's regions now, and how wide its addresses are.
    [[nodiscard]] virtual ProcessOperation::ReadResult TakeRegions(
        std::vector<ProcessOperation::Region>& regions, std::uint32_t& addressBits) = 0;
    // The most bytes a pick may ask for.
    [[nodiscard]] virtual std::int64_t PickLimit() const = 0;
    // Dumps what a pick asks for, as a press of 再ダンプ with those texts in the boxes would.
    virtual void DumpPick(const RegionPick& pick) = 0;
    // The box a pick's listing is shown in, which the map keeps clear of.
    [[nodiscard]] virtual const toolkit::Control& ListingBox() const = 0;
    // The boxes and buttons of a request, which the map leaves in sight before the listing.
    [[nodiscard]] virtual std::vector<const toolkit::Control*> RequestControls() const = 0;
};

// The memory map of the dump window's target: its regions in address order, one row each.
// Enter or a double-click on a readable region dumps it in the dump window.
class frmMemoryMap final : public toolkit::Window {
public:
    frmMemoryMap(toolkit::Window& owner, MemoryMapHost& host);
    ~frmMemoryMap() override;

    // Takes the map afresh and shows the window in front, beside the dump window and clear of
    // its listing as far as the screen allows; when the map cannot be taken, says why and is
    // not shown.
    void Open();
    // Out of the listing's way, where it covers it: the dump window has grown under it.
    void GiveWay() { KeepClearOfTheListing(); }
    // While a dump runs no pick starts another.
    void SetPicksEnabled(bool enabled);

    [[nodiscard]] const std::optional<MemoryMap>& map() const { return map_; }

private:
    // Takes the map afresh; on failure says why, over `speaker`, and lists nothing.
    bool Refresh(toolkit::Window& speaker);
    void Close();
    // Out of the listing's way, where it covers it or has not been placed yet.
    void KeepClearOfTheListing();
    void lvwRegions_Activate(int row);
    void cmdRefresh_Click() { static_cast<void>(Refresh(*this)); }

    toolkit::Window& owner_;
    MemoryMapHost& host_;
    std::optional<MemoryMap> map_;
    bool placed_ = false;

    toolkit::ListView lvwRegions;
    toolkit::CommandButton cmdRefresh;
};

}  // namespace view
