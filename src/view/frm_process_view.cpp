#include "frm_process_view.h"

#include <QCloseEvent>
#include <QFontMetricsF>

#include <variant>

#include "dump_request.h"
#include "fonts.h"
#include "key_filters.h"
#include "layout.h"
#include "machine_memory.h"
#include "process_operation.h"
#include "program.h"

namespace view {

namespace {

const QString kFixedFace = QStringLiteral("ＭＳ ゴシック");
constexpr double kListingPoints = 14.25;
constexpr double kEntryPoints = 11.25;
constexpr double kNotePoints = 9.75;

const QString kDumpCaption = QStringLiteral("再ダンプ");
const QString kBusyCaption = QStringLiteral("読み込み中です・・・");

const char kDefaultAddress[] = "400000";
constexpr std::int32_t kDefaultByteCount = 1024;
constexpr int kAddressColumnChars = 10;  // 8 digits and two spaces before the first byte

// Memory per byte dumped: its hex text (2), the box's document of the listing (up to 20), and
// copying the whole listing to the clipboard, which copies that document and makes every
// format a paste may ask for (up to 70).
constexpr std::uint64_t kMemoryPerByte = 96;

// An entry box's filter, with Enter moving the focus on as Tab would.
[[nodiscard]] toolkit::KeyHook EntryKeyHook(QWidget* box, int (*filter)(int)) {
    return [box, filter](int code) {
        if (code == toolkit::kEnter) {
            toolkit::QueueTab(box);
            return 0;
        }
        return filter(code);
    };
}

// The listing goes straight into the hidden box, which gathers it for showing.
class BoxSink final : public ListingSink {
public:
    explicit BoxSink(toolkit::RichTextBox& box) : box_(box) {}
    void Append(std::string_view text) override { box_.Append(text); }
    void SetEmpty() override { box_.Clear(); }
    void DropOpeningBreak() override { box_.DropOpeningBreak(); }

private:
    toolkit::RichTextBox& box_;
};

}  // namespace

frmProcessView::frmProcessView(const PidSource& selection, kernel::ProcessServices& services)
    : Window(QStringLiteral("ダンプリスト"), 10050, 8010),
      selection_(selection),
      services_(services),
      byteCountLimit_(static_cast<std::int64_t>(machine::AvailableMemory() / kMemoryPerByte)) {
    createListing();
    createAddressEntry();
    createByteCountEntry();
    createButtons();
    toolkit::SetTabOrder(
        {rtxtProcessDump, txtAddress, txtBytes, cmdDump, cmdEnd, updBytes, cmdCancel});
    rtxtProcessDump->setFocus();
}

frmProcessView::~frmProcessView() = default;

void frmProcessView::createListing() {
    const QFont listingFont = toolkit::JapaneseFont(kFixedFace, kListingPoints);

    lbl00 = new toolkit::Label(this, QStringLiteral("ADDRESS"));
    toolkit::Place(lbl00, "lbl00", 480, 260, 975, 255);
    lbl00->setFont(toolkit::JapaneseFont(kFixedFace, 12));

    lbl01 =
        new toolkit::Label(this, QStringLiteral("+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F"));
    toolkit::Place(lbl01, "lbl01", 1830, 240, 7455, 375);
    lbl01->setFont(listingFont);

    rtxtProcessDump = new toolkit::RichTextBox(this);
    toolkit::Place(rtxtProcessDump, "rtxtProcessDump", 240, 600, 9495, 5055);
    rtxtProcessDump->setFont(listingFont);
    // The byte columns begin right under the header's first cell.
    const qreal addressColumn =
        kAddressColumnChars * QFontMetricsF(listingFont).horizontalAdvance(QLatin1Char('0'));
    rtxtProcessDump->SetTextStart(lbl01->x() - rtxtProcessDump->x() - addressColumn);
    rtxtProcessDump->SetKeyHook(
        [](int code) { return code == toolkit::kEnter ? 0 : FilterHexKey(code); });
}

void frmProcessView::createAddressEntry() {
    lbl02 = new toolkit::Label(
        this, QStringLiteral(
                  "読み込み元のアドレス（１６進数で入力）（００４０００００～７ＦＦＦＦＢＦ０）"));
    toolkit::Place(lbl02, "lbl02", 240, 6000, 7455, 255);
    lbl02->setFont(toolkit::JapaneseFont(kFixedFace, kNotePoints));

    txtAddress = new toolkit::TextBox(this, 8);
    toolkit::Place(txtAddress, "txtAddress", 240, 6360, 1400, 375);
    txtAddress->setFont(toolkit::JapaneseFont(kFixedFace, kEntryPoints));
    txtAddress->SetKeyHook(EntryKeyHook(txtAddress, FilterHexKey));

    lbl03 = new toolkit::Label(this, QStringLiteral("下１桁は必ず「０」にしてください"));
    toolkit::Place(lbl03, "lbl03", 1680, 6360, 3255, 255);
    lbl03->setFont(toolkit::JapaneseFont(kFixedFace, kNotePoints));
}

void frmProcessView::createByteCountEntry() {
    lbl04 = new toolkit::Label(
        this, QStringLiteral("読み込むバイト数（１０進数で入力）（１０２４の倍数）"));
    toolkit::Place(lbl04, "lbl04", 240, 6960, 5175, 255);
    lbl04->setFont(toolkit::JapaneseFont(kFixedFace, kNotePoints));

    txtBytes = new toolkit::TextBox(this, 10);
    toolkit::Place(txtBytes, "txtBytes", 240, 7320, 1400, 375);
    txtBytes->setFont(toolkit::JapaneseFont(kFixedFace, kEntryPoints));
    txtBytes->SetKeyHook(EntryKeyHook(txtBytes, FilterDecimalKey));

    updBytes = new toolkit::UpDown(this, txtBytes,
                                   {.lowest = kByteCountStep,
                                    .highest = 1048576,
                                    .step = kByteCountStep,
                                    .value = kDefaultByteCount});
    toolkit::Place(updBytes, "updBytes", 1680, 7320, 240, 375);
}

void frmProcessView::createButtons() {
    cmdDump = new toolkit::CommandButton(this, kDumpCaption);
    toolkit::Place(cmdDump, "cmdDump", 7680, 5880, 2175, 615);
    connect(cmdDump, &QPushButton::clicked, this, &frmProcessView::cmdDump_Click);

    cmdCancel = new toolkit::CommandButton(this, QStringLiteral("キャンセル"));
    toolkit::Place(cmdCancel, "cmdCancel", 7680, 6600, 2175, 615);
    cmdCancel->setEnabled(false);
    connect(cmdCancel, &QPushButton::clicked, this, &frmProcessView::cmdCancel_Click);

    cmdEnd = new toolkit::CommandButton(this, QStringLiteral("終了"));
    toolkit::Place(cmdEnd, "cmdEnd", 7680, 7320, 2175, 615);
    connect(cmdEnd, &QPushButton::clicked, this, &frmProcessView::cmdEnd_Click);
}

void frmProcessView::Form_Load() {
    state_.TargetPid = selection_.PID();
    targetStart_ = services_.ProcessStartTime(static_cast<std::uint32_t>(state_.TargetPid));
    state_.AddressText = kDefaultAddress;
    state_.ByteCount = kDefaultByteCount;
    txtAddress->setText(QString::fromStdString(state_.AddressText));
    txtBytes->setText(QString::number(state_.ByteCount));
    state_.CancelRequested = false;
    DumpMemory();
}

bool frmProcessView::StillTheTarget() const {
    return targetStart_.has_value() &&
           services_.ProcessStartTime(static_cast<std::uint32_t>(state_.TargetPid)) == targetStart_;
}

void frmProcessView::DumpMemory() {
    using ProcessOperation::ReadResult;
    // A count the machine cannot hold is refused before anything is read or allocated; the block
    // is taken only when the process was the target both before and after the read.
    std::string block;
    ReadResult result = ReadResult::OpenFailed;
    if (state_.ByteCount > byteCountLimit_) {
        result = ReadResult::InvalidArgument;
    } else if (StillTheTarget()) {
        result = ProcessOperation::ReadMemory(services_, state_.TargetPid, state_.AddressText,
                                              state_.ByteCount, block);
        if (result == ReadResult::Success && !StillTheTarget()) {
            result = ReadResult::OpenFailed;
        }
    }
    switch (result) {
        case ReadResult::Success:
            state_.HexText = std::move(block);
            break;
        case ReadResult::InvalidArgument:
            toolkit::ShowMessage(this, QStringLiteral("ReadMemory 関数の引数が不正です"),
                                 QStringLiteral("関数呼出エラー"));
            return;
        case ReadResult::OpenFailed:
            toolkit::ShowMessage(this, QStringLiteral("プロセスのオープンに失敗しました"),
                                 QStringLiteral("オープンエラー"));
            return;
        case ReadResult::ReadFailed:
            toolkit::ShowMessage(this, QStringLiteral("メモリデータの読み込みに失敗しました"),
                                 QStringLiteral("リードエラー"));
            return;
    }

    state_.CancelRequested = false;
    const std::uint32_t startAddress =
        ProcessOperation::ParseHexAddress(state_.AddressText).value_or(0);
    toolkit::KeptFocus focus(*this);
    rtxtProcessDump->hide();
    BoxSink listing(*rtxtProcessDump);
    listing.SetEmpty();
    cmdDump->setText(kBusyCaption);
    cmdDump->setEnabled(false);
    SetBusyPointer(true);
    focus.Displaced();

    WriteListing(listing, startAddress, state_.HexText, state_.ByteCount, [this] {
        toolkit::ProcessPendingEvents();
        return state_.CancelRequested;
    });

    rtxtProcessDump->show();
    cmdDump->setText(kDumpCaption);
    cmdDump->setEnabled(true);
    SetBusyPointer(false);
    focus.Restore();
}

void frmProcessView::cmdDump_Click() {
    const auto checked =
        CheckDumpRequest(txtAddress->text().toStdString(), txtBytes->text().toStdString());
    if (const auto* rejection = std::get_if<DumpRejection>(&checked)) {
        toolkit::ShowMessage(this, QString::fromUtf8(rejection->message),
                             QString::fromUtf8(rejection->title));
        toolkit::GiveFocus(rejection->focus == RequestBox::Address ? txtAddress : txtBytes);
        return;
    }
    const auto& request = std::get<DumpRequest>(checked);
    state_.AddressText = request.addressText;
    state_.ByteCount = request.byteCount;
    cmdCancel->setEnabled(true);
    DumpMemory();
    cmdCancel->setEnabled(false);
}

void frmProcessView::cmdEnd_Click() {
    toolkit::EndProgram();
}

void frmProcessView::closeEvent(QCloseEvent* event) {
    // The selection window is hidden for good by now: without this window the program would
    // run on with no window at all.
    event->accept();
    toolkit::EndProgram();
}

}  // namespace view
