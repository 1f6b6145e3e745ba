#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "command_button.h"
#include "kernel.h"
#include "label.h"
#include "listing_writer.h"
#include "machine_memory.h"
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
// the entry of the next dump request.
class frmProcessView final : public toolkit::Window {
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

    private:
        toolkit::RichTextBox& box_;
    };

    // Whether the target is still the process that was chosen, and not another one that has
    // since been given its ID.
    [[nodiscard]] bool StillTheTarget() const;
    void DumpMemory();
    void cmdDump_Click();
    void cmdCancel_Click() { state_.CancelRequested = true; }
    [[noreturn]] void cmdEnd_Click();

    const PidSource& selection_;
    kernel::ProcessServices& services_;
    DumpState state_;
    std::optional<std::uint64_t> targetStart_;
    std::function<std::uint64_t()> availableMemory_;
    std::optional<std::int64_t> byteCountLimit_;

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
};

}  // namespace view
