#include "frm_process_select.h"

#include "fonts.h"
#include "layout.h"
#include "process_operation.h"
#include "program.h"

namespace selection {

namespace {

// Lets ListProcesses fill a list box, row by row in the order it walks the processes.
class ListBoxRows final : public ProcessOperation::TextList {
public:
    explicit ListBoxRows(toolkit::ListBox& box) : box_(box) {}
    void Clear() override { box_.clear(); }
    void Append(const std::string& row) override { box_.Append(QString::fromStdString(row)); }

private:
    toolkit::ListBox& box_;
};

}  // namespace

frmProcessSelect::frmProcessSelect(kernel::ProcessServices& services)
    : Window(QStringLiteral("プロセスの選択"), 5370, 6090), services_(services) {
    createLists();
    createButtons();
    toolkit::SetTabOrder(
        {lstProcessNameList, cmdQuorbel, cmdProcessOpen, lstProcessIdList, cmdEnd});
    lstProcessNameList->setFocus();
}

frmProcessSelect::~frmProcessSelect() = default;

void frmProcessSelect::createLists() {
    const QFont listFont = toolkit::JapaneseFont(QStringLiteral("ＭＳ Ｐゴシック"), 11.25);

    lstProcessNameList = new toolkit::ListBox(this);
    toolkit::Place(lstProcessNameList, "lstProcessNameList", 120, 240, 2055, 5685);
    lstProcessNameList->setFont(listFont);

    lstProcessIdList = new toolkit::ListBox(this);
    toolkit::Place(lstProcessIdList, "lstProcessIdList", 2160, 240, 1215, 5685);
    lstProcessIdList->setFont(listFont);
}

void frmProcessSelect::createButtons() {
    cmdQuorbel = new toolkit::CommandButton(this, QStringLiteral("プロセス一覧表示"));
    toolkit::Place(cmdQuorbel, "cmdQuorbel", 3360, 240, 1815, 615);
    connect(cmdQuorbel, &QPushButton::clicked, this, &frmProcessSelect::cmdQuorbel_Click);

    cmdProcessOpen = new toolkit::CommandButton(this, QStringLiteral("プロセスを開く"));
    toolkit::Place(cmdProcessOpen, "cmdProcessOpen", 3360, 1140, 1815, 615);
    connect(cmdProcessOpen, &QPushButton::clicked, this, &frmProcessSelect::cmdProcessOpen_Click);

    cmdEnd = new toolkit::CommandButton(this, QStringLiteral("終了"));
    toolkit::Place(cmdEnd, "cmdEnd", 3360, 2040, 1815, 615);
    connect(cmdEnd, &QPushButton::clicked, this, &frmProcessSelect::cmdEnd_Click);
}

void frmProcessSelect::Form_Load() {
    lstProcessIdList->hide();
}

void frmProcessSelect::cmdQuorbel_Click() {
    ListBoxRows names(*lstProcessNameList);
    ListBoxRows ids(*lstProcessIdList);
    if (ProcessOperation::ListProcesses(services_, names, ids) ==
        ProcessOperation::ListResult::NoSnapshot) {
        toolkit::ShowMessage(this, QStringLiteral("プロセスリストの取得に失敗しました"),
                             QStringLiteral("読み込みエラー"));
    }
}

void frmProcessSelect::cmdProcessOpen_Click() {
    // A second click queued behind the first reaches this hidden window while the first dump
    // runs: the dump window, once made, is never made again.
    if (processView_) {
        return;
    }
    const int row = lstProcessNameList->SelectedIndex();
    if (row == -1) {
        toolkit::ShowMessage(this, QStringLiteral("プロセスが選択されていません"),
                             QStringLiteral("選択エラー"));
        return;
    }
    // The ID list holds only what ListProcesses wrote, signed decimal text.
    SelectedPid = lstProcessIdList->RowText(row).toInt();
    hide();
    processView_ = std::make_unique<view::frmProcessView>(*this, services_);
    processView_->Show();
}

void frmProcessSelect::cmdEnd_Click() {
    toolkit::EndProgram();
}

}  // namespace selection
