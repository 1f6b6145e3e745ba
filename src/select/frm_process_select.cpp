#include "frm_process_select.h"

#include <charconv>
#include <string>

#include "frm_process_select_layout.h"
#include "process_operation.h"
#include "program.h"
#include "visible_name.h"

namespace selection {

namespace {

// Lets ListProcesses fill a list box, row by row in the order it walks the processes.
class ListBoxRows final : public ProcessOperation::TextList {
public:
    explicit ListBoxRows(toolkit::ListBox& box, std::string (*shown)(std::string_view) = nullptr)
        : box_(box), shown_(shown) {}
    void Clear() override { box_.Clear(); }
    void Append(const std::string& row) override {
        box_.Append(shown_ != nullptr ? shown_(row) : row);
    }

private:
    toolkit::ListBox& box_;
    std::string (*shown_)(std::string_view);
};

}  // namespace

frmProcessSelect::frmProcessSelect(kernel::ProcessServices& services)
    : Window("プロセスの選択", layout::kClientWidth, layout::kClientHeight),
      services_(services),
      lstProcessNameList(*this, layout::lstProcessNameList, layout::kListFont),
      cmdQuorbel(*this, layout::cmdQuorbel, "プロセス一覧表示"),
      cmdProcessOpen(*this, layout::cmdProcessOpen, "プロセスを開く"),
      lstProcessIdList(*this, layout::lstProcessIdList, layout::kListFont),
      cmdEnd(*this, layout::cmdEnd, "終了") {
    cmdQuorbel.OnClick([this] { cmdQuorbel_Click(); });
    cmdProcessOpen.OnClick([this] { cmdProcessOpen_Click(); });
    cmdEnd.OnClick([this] { cmdEnd_Click(); });
    OnLoad([this] { Form_Load(); });
    ApplyTabOrder();
    lstProcessNameList.Focus();
}

frmProcessSelect::~frmProcessSelect() = default;

void frmProcessSelect::Form_Load() {
    lstProcessIdList.SetVisible(false);
}

void frmProcessSelect::cmdQuorbel_Click() {
    ListBoxRows names(lstProcessNameList, &VisibleName);
    ListBoxRows ids(lstProcessIdList);
    if (ProcessOperation::ListProcesses(services_, names, ids, startTimes_) ==
        ProcessOperation::ListResult::NoSnapshot) {
        toolkit::ShowMessage(*this, "プロセスリストの取得に失敗しました", "読み込みエラー");
    }
}

void frmProcessSelect::cmdProcessOpen_Click() {
    // A second click queued behind the first reaches this hidden window while the first dump
    // runs: the dump window, once made, is never made again.
    if (processView_) {
        return;
    }
    const int row = lstProcessNameList.SelectedIndex();
    if (row == -1) {
        toolkit::ShowMessage(*this, "プロセスが選択されていません", "選択エラー");
        return;
    }
    // The ID list holds only what ListProcesses wrote, signed decimal text.
    const std::string id = lstProcessIdList.RowText(row);
    std::int32_t pid = 0;
    static_cast<void>(std::from_chars(id.data(), id.data() + id.size(), pid));
    SelectedPid = pid;
    const auto index = static_cast<std::size_t>(row);
    selectedStart_ = index < startTimes_.size() ? startTimes_[index] : std::nullopt;
    Hide();
    processView_ = std::make_unique<view::frmProcessView>(*this, services_);
    processView_->Show();
}

void frmProcessSelect::cmdEnd_Click() {
    toolkit::EndProgram();
}

}  // namespace selection
