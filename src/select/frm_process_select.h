#pragma once

#include <cstdint>
#include <memory>

#include "command_button.h"
#include "frm_process_view.h"
#include "kernel.h"
#include "list_box.h"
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
    // The dump window, once a process has been opened.
    [[nodiscard]] view::frmProcessView* processView() const { return processView_.get(); }

protected:
    void Form_Load() override;

private:
    void cmdQuorbel_Click();
    void cmdProcessOpen_Click();
    [[noreturn]] void cmdEnd_Click();

    kernel::ProcessServices& services_;
    std::int32_t SelectedPid = 0;
    std::unique_ptr<view::frmProcessView> processView_;

    toolkit::ListBox lstProcessNameList;
    toolkit::CommandButton cmdQuorbel;
    toolkit::CommandButton cmdProcessOpen;
    toolkit::ListBox lstProcessIdList;
    toolkit::CommandButton cmdEnd;
};

}  // namespace selection
