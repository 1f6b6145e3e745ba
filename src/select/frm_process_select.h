#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "command_button.h"
#include "frm_process_view.h"
#include "kernel.h"
#include "list_box.h"
#include "process_operation.h"
#include "window.h"

namespace selection {

// The start-up window: lists the running processes on request, and opens the dump window on
// the one the user picks by name, handing over its ID through PID().
class frmProcessSelect final : public toolkit::Window, public view::PidSource {
public:
    explicit frmProcessSelect(kernel::ProcessServices& services = kernel::SystemServices());
    ~frmProcessSelect() override;

    // 0 until a process has been opened, then its ID.
    [[nodiscard]] std::int32_t PID() const override { return SelectedPid; }
    // When the opened process started, as the list saw it.
    [[nodiscard]] std::optional<std::uint64_t> PIDStartTime() const override {
        return selectedStart_;
    }
    // The dump window, once a process has been opened.
    [[nodiscard]] view::frmProcessView* processView() const { return processView_.get(); }

private:
    void Form_Load();
    void cmdQuorbel_Click();
    void cmdProcessOpen_Click();
    [[noreturn]] void cmdEnd_Click();

    kernel::ProcessServices& services_;
    std::int32_t SelectedPid = 0;
    std::optional<std::uint64_t> selectedStart_;
    // Row by row with the two lists: ties each listed ID to the process that held it then.
    ProcessOperation::StartTimes startTimes_;
    std::unique_ptr<view::frmProcessView> processView_;

    toolkit::ListBox lstProcessNameList;
    toolkit::CommandButton cmdQuorbel;
    toolkit::CommandButton cmdProcessOpen;
    toolkit::ListBox lstProcessIdList;
    toolkit::CommandButton cmdEnd;
};

}  // namespace selection
