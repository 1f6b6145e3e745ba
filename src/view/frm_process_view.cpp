#include "frm_process_view.h"

#include <algorithm>
#include <limits>
#include <new>
#include <string_view>
#include <utility>
#include <variant>

#include "dump_request.h"
#include "frm_process_view_layout.h"
#include "kept_focus.h"
#include "key_filters.h"
#include "process_operation.h"
#include "program.h"

namespace view {

namespace {

constexpr std::string_view kDumpCaption = "再ダンプ";
constexpr std::string_view kBusyCaption = "読み込み中です・・・";

constexpr std::string_view kDefaultAddress = "400000";
constexpr std::int32_t kDefaultByteCount = 1024;
constexpr int kAddressColumnChars = 10;  // 8 digits and two spaces before the first byte

// Memory per byte dumped besides the listing box's own: the block's hex text.
constexpr std::uint64_t kHexTextPerByte = 2;

// The largest count whose dump fits in `available` bytes.
[[nodiscard]] std::int64_t ByteCountLimit(std::uint64_t available) {
    const std::uint64_t perByte = kHexTextPerByte + toolkit::RichTextBox::PeakMemoryPerDumpedByte();
    return static_cast<std::int64_t>(
        std::min<std::uint64_t>(available / perByte, std::numeric_limits<std::int64_t>::max()));
}

void ShowInvalidArgument(toolkit::Window& window) {
    toolkit::ShowMessage(window, "ReadMemory 関数の引数が不正です", "関数呼出エラー");
}

// An entry box's filter, with Enter moving the focus on as Tab would.
[[nodiscard]] toolkit::KeyHook EntryKeyHook(toolkit::Control& box, int (*filter)(int)) {
    return [&box, filter](int code) {
        if (code == toolkit::kEnter) {
            toolkit::QueueTab(box);
            return 0;
        }
        return filter(code);
    };
}

}  // namespace

frmProcessView::frmProcessView(const PidSource& selection, kernel::ProcessServices& services,
                               std::function<std::uint64_t()> availableMemory)
    : Window("ダンプリスト", layout::kClientWidth, layout::kClientHeight),
      selection_(selection),
      services_(services),
      availableMemory_(std::move(availableMemory)),
      lbl00(*this, layout::lbl00, "ADDRESS", layout::kAddressHeadFont),
      lbl01(*this, layout::lbl01, "+0 +1 +2 +3 +4 +5 +6 +7 +8 +9 +A +B +C +D +E +F",
            layout::kListingFont),
      rtxtProcessDump(*this, layout::rtxtProcessDump, layout::kListingFont),
      lbl02(*this, layout::lbl02,
            "読み込み元のアドレス（１６進数で入力）（００４０００００～７ＦＦＦＦＢＦ０）",
            layout::kNoteFont),
      txtAddress(*this, layout::txtAddress, 8, layout::kEntryFont),
      lbl03(*this, layout::lbl03, "下１桁は必ず「０」にしてください", layout::kNoteFont),
      lbl04(*this, layout::lbl04, "読み込むバイト数（１０進数で入力）（１０２４の倍数）",
            layout::kNoteFont),
      txtBytes(*this, layout::txtBytes, 10, layout::kEntryFont),
      updBytes(*this, layout::updBytes, txtBytes,
               {.lowest = kByteCountStep,
                .highest = 1048576,
                .step = kByteCountStep,
                .value = kDefaultByteCount}),
      cmdDump(*this, layout::cmdDump, kDumpCaption),
      cmdCancel(*this, layout::cmdCancel, "キャンセル"),
      cmdEnd(*this, layout::cmdEnd, "終了") {
    // The byte columns begin right under the header's first cell.
    rtxtProcessDump.SetTextStart(layout::lbl01.left - layout::rtxtProcessDump.left -
                                 kAddressColumnChars * rtxtProcessDump.CharWidthTwips());
    rtxtProcessDump.SetMemoryRoom(availableMemory_);
    rtxtProcessDump.SetKeyHook(
        [](int code) { return code == toolkit::kEnter ? 0 : FilterHexKey(code); });
    txtAddress.SetKeyHook(EntryKeyHook(txtAddress, FilterHexKey));
    txtBytes.SetKeyHook([this, entry = EntryKeyHook(txtBytes, FilterDecimalKey)](int code) {
        // While a dump has 再ダンプ disabled, the next control in tab order would be 終了, which
        // one more Enter would press: the focus goes to キャンセル instead.
        if (code == toolkit::kEnter && !cmdDump.IsEnabled() && cmdCancel.IsEnabled()) {
            cmdCancel.Focus();
            return 0;
        }
        return entry(code);
    });

    cmdDump.OnClick([this] { cmdDump_Click(); });
    cmdCancel.SetEnabled(false);
    cmdCancel.OnClick([this] { cmdCancel_Click(); });
    cmdEnd.OnClick([this] { cmdEnd_Click(); });
    OnLoad([this] { Form_Load(); });
    // The selection window is hidden for good by now: without this window the program would
    // run on with no window at all.
    OnCloseBox([] { toolkit::EndProgram(); });

    ApplyTabOrder();
    rtxtProcessDump.Focus();
}

frmProcessView::~frmProcessView() = default;

void frmProcessView::Form_Load() {
    state_.TargetPid = selection_.PID();
    targetStart_ = selection_.PIDStartTime();
    state_.AddressText = kDefaultAddress;
    state_.ByteCount = kDefaultByteCount;
    txtAddress.SetText(state_.AddressText);
    txtBytes.SetText(std::to_string(state_.ByteCount));
    state_.CancelRequested = false;
    DumpMemory();
}

bool frmProcessView::StillTheTarget() const {
    return targetStart_.has_value() &&
           services_.ProcessStartTime(static_cast<std::uint32_t>(state_.TargetPid)) == targetStart_;
}

void frmProcessView::DumpMemory() {
    using ProcessOperation::ReadResult;
    // A count this process cannot hold is refused before anything is read or allocated; the
    // block is taken only when the process was the target both before and after the read.
    std::string block;
    ReadResult result = ReadResult::OpenFailed;
    if (state_.ByteCount > byteCountLimit_.value_or(ByteCountLimit(availableMemory_()))) {
        result = ReadResult::InvalidArgument;
    } else if (StillTheTarget()) {
        result = ProcessOperation::ReadMemory(services_, state_.TargetPid, state_.AddressText,
                                              state_.ByteCount, block);
        if (result == ReadResult::Success && !StillTheTarget()) {
            result = ReadResult::OpenFailed;
        }
    }
    // Memory that still runs short ends the dump as a count too large would have: the last
    // block, the listing as it was shown, and the cancel flag all stay.
    std::string previousBlock;
    const bool previousCancel = state_.CancelRequested;
    switch (result) {
        case ReadResult::Success:
            previousBlock = std::exchange(state_.HexText, std::move(block));
            break;
        case ReadResult::InvalidArgument:
            ShowInvalidArgument(*this);
            return;
        case ReadResult::OpenFailed:
            toolkit::ShowMessage(*this, "プロセスのオープンに失敗しました", "オープンエラー");
            return;
        case ReadResult::ReadFailed:
            toolkit::ShowMessage(*this, "メモリデータの読み込みに失敗しました", "リードエラー");
            return;
    }

    // The listing's memory is taken before the box changes, as far as the box can take it.
    const ListingExtent extent = ListingExtentOf(state_.ByteCount);
    try {
        rtxtProcessDump.Reserve(extent.characters, extent.lines);
    } catch (const std::bad_alloc&) {
        state_.HexText = std::move(previousBlock);
        ShowInvalidArgument(*this);
        return;
    }

    state_.CancelRequested = false;
    const std::uint32_t startAddress =
        ProcessOperation::ParseHexAddress(state_.AddressText).value_or(0);
    KeptFocus focus(*this);
    BoxListing listing(rtxtProcessDump);
    rtxtProcessDump.SetVisible(false);
    bool outOfMemory = false;
    try {
        listing.SetEmpty();
        cmdDump.SetCaption(kBusyCaption);
        cmdDump.SetEnabled(false);
        SetBusyPointer(true);
        focus.Displaced();

        WriteListing(listing, startAddress, state_.HexText, state_.ByteCount, [this] {
            toolkit::ProcessPendingEvents();
            return state_.CancelRequested;
        });
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
        rtxtProcessDump.Revert();
        state_.HexText = std::move(previousBlock);
        state_.CancelRequested = previousCancel;
    }
    previousBlock = std::string();

    rtxtProcessDump.SetVisible(true);
    cmdDump.SetCaption(kDumpCaption);
    cmdDump.SetEnabled(true);
    SetBusyPointer(false);
    focus.Restore();
    if (outOfMemory) {
        ShowInvalidArgument(*this);
    }
}

void frmProcessView::cmdDump_Click() {
    const auto checked = CheckDumpRequest(txtAddress.Text(), txtBytes.Text());
    if (const auto* rejection = std::get_if<DumpRejection>(&checked)) {
        toolkit::ShowMessage(*this, rejection->message, rejection->title);
        (rejection->focus == RequestBox::Address ? txtAddress : txtBytes).Focus();
        return;
    }
    const auto& request = std::get<DumpRequest>(checked);
    state_.AddressText = request.addressText;
    state_.ByteCount = request.byteCount;
    // A second Enter or Space meant for 再ダンプ cancels the dump, instead of pressing whatever
    // follows the disabled button in tab order (終了).
    KeptFocus focus(*this);
    cmdCancel.SetEnabled(true);
    cmdCancel.Focus();
    focus.Displaced();
    DumpMemory();
    focus.Restore();
    cmdCancel.SetEnabled(false);
}

void frmProcessView::cmdEnd_Click() {
    toolkit::EndProgram();
}

}  // namespace view
