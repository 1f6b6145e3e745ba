#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_button.h"
#include "dump_request.h"
#include "frm_memory_map.h"
#include "kernel.h"
#include "label.h"
#include "listing_writer.h"
#include "machine_memory.h"
#include "menu_bar.h"
#include "process_operation.h"
#include "rich_text_box.h"
#include "text_box.h"
#include "up_down.h"
#include "window.h"

namespace view {

// Where the dump window takes the ID of the process it dumps, once, while it loads, and when
// the process the user chose by that ID started (kernel::ProcessServices::ProcessStartTime).
class PidSource {
public:
    virtual ~PidSource() = default;
    [[nodiscard]] virtual std::int32_t PID() const = 0;
    // Nothing when it could not be told: then no process is taken for the chosen one.
    [[nodiscard]] virtual std::optional<std::uint64_t> PIDStartTime() const = 0;
};

// The request of the dump window and the block its last successful read gave.
struct DumpState {
    std::int32_t TargetPid = 0;
    std::string AddressText;
    std::int32_t ByteCount = 0;
    std::string HexText;
    bool CancelRequested = false;
};

// The dump window: a hex listing of a range of one process's memory, 16 bytes to a line, and
// the entry of the next dump request; its menu leads to the target's memory map and to
// addresses of 12 digits.
class frmProcessView final : public toolkit::Window, private MemoryMapHost {
public:
    // `availableMemory`: the bytes this process can still allocate, asked before each dump.
    explicit frmProcessView(
        const PidSource& selection, kernel::ProcessServices& services = kernel::SystemServices(),
        std::function<std::uint64_t()> availableMemory = machine::AvailableMemory);
    ~frmProcessView() override;

    [[nodiscard]] const DumpState& state() const { return state_; }
    // Larger counts are refused as ReadMemory refuses an invalid argument, before anything is
    // read. By default the count whose dump, and a copy of its whole listing served to a paste,
    // still fits in what this process can allocate when the dump starts.
    void SetByteCountLimit(std::int64_t limit) { byteCountLimit_ = limit; }
    // The most bytes a listing is written in between two asks about the events. By default as
    // many as come up to the next ask that may look at them: a MiB goes in microseconds. With one
    // byte a run, an ask after every byte, a writing lasts long enough for its events to be
    // handled at a chosen point of it.
    void SetWritingRunLimit(std::int64_t bytes) {
        writingRunLimit_ = std::max<std::int64_t>(bytes, 1);
    }

    // The memory map, once the menu has opened it.
    [[nodiscard]] frmMemoryMap* memoryMap() const { return memoryMap_.get(); }

private:
    void Form_Load();
    // The hidden listing box is the listing's sink while it is written.
    class BoxListing final : public ListingSink {
    public:
        explicit BoxListing(toolkit::RichTextBox& box) : box_(box) {}
        void Append(std::string_view text) override { box_.Append(text); }
        // The box keeps the text it showed until it is shown again.
        void SetEmpty() override { box_.Clear(); }
        void DropOpeningBreak() override { box_.DropOpeningBreak(); }
        // The box makes the listing's text from the block, which the state record keeps.
        bool TakeBlock(std::string_view hexText, std::uint64_t startAddress,
                       int addressDigits) override {
            box_.BeginDump(hexText, startAddress, addressDigits);
            return true;
        }
        void Written(std::int64_t bytes) override {
            box_.SetDumpWritten(static_cast<std::size_t>(bytes));
        }

    private:
        toolkit::RichTextBox& box_;
    };

    // Whether the target is still the process that was chosen, and not another one that has
    // since been given its ID.
    [[nodiscard]] bool StillTheTarget() const;
    // ReadMemory with its read of the process made on a thread of its own, the window handling
    // its events while it waits; a read that キャンセル gives up on fails.
    [[nodiscard]] ProcessOperation::ReadResult ReadAside(std::string& block,
                                                         ProcessOperation::AddressDigits digits);
    void DumpMemory();
    // While a listing is written, nothing that would start another dump can be chosen.
    void SetDumpStarters(bool enabled);
    // Where a dump may start now, and how many digits the address box holds.
    [[nodiscard]] AddressRange CurrentRange() const;
    void SetWideAddresses(bool wide);
    // Tells the target's address width the first time it is needed; the window's load opens
    // the target only to read it.
    void LearnAddressSpace();
    [[nodiscard]] bool WideAddressesPossible() const { return space_ && space_->bits == 64; }
    // The column headers over a listing whose addresses have `digits` digits.
    void PlaceColumnHeaders(ProcessOperation::AddressDigits digits);
    // The listing box, the window and its buttons, `extra` twips wider than the 8-digit layout.
    void FitWidth(int extra);
    void mnuMemoryMap_Click();

    ProcessOperation::ReadResult TakeRegions(std::vector<ProcessOperation::Region>& regions,
                                             std::uint32_t& addressBits) override;
    [[nodiscard]] std::int64_t PickLimit() const override;
    void DumpPick(const RegionPick& pick) override;
    [[nodiscard]] const toolkit::Control& ListingBox() const override { return rtxtProcessDump; }
    [[nodiscard]] std::vector<const toolkit::Control*> RequestControls() const override {
        return {&lbl02,    &txtAddress, &lbl03,     &lbl04, &txtBytes,
                &updBytes, &cmdDump,    &cmdCancel, &cmdEnd};
    }

    void cmdDump_Click();
    void cmdCancel_Click() {
        state_.CancelRequested = true;
        ++cancelClicks_;
    }
    [[noreturn]] void cmdEnd_Click();

    const PidSource& selection_;
    kernel::ProcessServices& services_;
    DumpState state_;
    std::optional<std::uint64_t> targetStart_;
    std::function<std::uint64_t()> availableMemory_;
    std::optional<std::int64_t> byteCountLimit_;
    // The target's address space, once asked, as far as it could be told.
    std::optional<kernel::AddressSpace> space_;
    bool spaceAsked_ = false;
    bool dumping_ = false;
    bool wideAddresses_ = false;
    // How many digits the line addresses of the listing shown have.
    ProcessOperation::AddressDigits shownDigits_ = ProcessOperation::AddressDigits::Eight;
    bool reading_ = false;
    std::uint64_t cancelClicks_ = 0;
    std::int64_t writingRunLimit_ = std::numeric_limits<std::int64_t>::max();

    toolkit::Label lbl00;
    toolkit::Label lbl01;
    toolkit::RichTextBox rtxtProcessDump;
    toolkit::Label lbl02;
    toolkit::TextBox txtAddress;
    toolkit::Label lbl03;
    toolkit::Label lbl04;
    toolkit::TextBox txtBytes;
    toolkit::UpDown updBytes;
    toolkit::CommandButton cmdDump;
    toolkit::CommandButton cmdCancel;
    toolkit::CommandButton cmdEnd;

    toolkit::MenuBar mnuBar;
    toolkit::MenuItem* mnuEnd = nullptr;
    toolkit::MenuItem* mnuMemoryMap = nullptr;
    toolkit::MenuItem* mnuWideAddresses = nullptr;
    // Made when first opened; it goes before this window does.
    std::unique_ptr<frmMemoryMap> memoryMap_;
};

}  // namespace view
