#include "frm_process_view.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>

#include "background_read.h"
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

// An address text that fits in 8 digits, its leading zeros dropped as far as needed; empty
// where the address needs more.
[[nodiscard]] std::string Narrowed(std::string text) {
    constexpr std::size_t kNarrowDigits = 8;
    const std::size_t zeros = text.find_first_not_of('0');
    const std::size_t dropped =
        std::min(text.size() > kNarrowDigits ? text.size() - kNarrowDigits : 0,
                 zeros == std::string::npos ? text.size() : zeros);
    text.erase(0, dropped);
    return text.size() <= kNarrowDigits ? text : std::string();
}

// A read that ends within this leaves the window as it was, no event handled meanwhile; after it
// the window handles its events until the read ends or キャンセル gives up on it. Short beside
// what a user would notice, and long beside the read of a default dump.
constexpr std::chrono::milliseconds kReadMoment{10};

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
      cmdEnd(*this, layout::cmdEnd, "終了"),
      mnuBar(*this) {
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

    mnuBar.AddMenu("ファイル(&F)");
    mnuEnd = &mnuBar.AddItem("終了(&X)", [this] { cmdEnd_Click(); });
    mnuBar.AddMenu("表示(&V)");
    mnuMemoryMap = &mnuBar.AddItem("メモリマップ(&M)...", [this] { mnuMemoryMap_Click(); });
    mnuWideAddresses = &mnuBar.AddCheckItem("64 ビット アドレス(&W)",
                                            [this](bool checked) { SetWideAddresses(checked); });
    // Until the target's address width is known.
    mnuWideAddresses->SetEnabled(false);
    mnuBar.OnMenuOpening([this] { LearnAddressSpace(); });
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

void frmProcessView::LearnAddressSpace() {
    if (spaceAsked_) {
        return;
    }
    spaceAsked_ = true;
    kernel::AddressSpace space;
    if (StillTheTarget() &&
        ProcessOperation::QueryAddressSpace(services_, state_.TargetPid, space) ==
            ProcessOperation::ReadResult::Success) {
        space_ = space;
    }
    mnuWideAddresses->SetEnabled(!dumping_ && WideAddressesPossible());
}

bool frmProcessView::StillTheTarget() const {
    return targetStart_.has_value() &&
           services_.ProcessStartTime(static_cast<std::uint32_t>(state_.TargetPid)) == targetStart_;
}

ProcessOperation::ReadResult frmProcessView::ReadAside(std::string& block,
                                                       ProcessOperation::AddressDigits digits) {
    const std::uint64_t cancelClicks = cancelClicks_;
    const auto readAside = [this, cancelClicks](
                               kernel::Handle process,
                               ProcessOperation::ReadJob job) -> std::optional<bool> {
        std::optional<BackgroundRead> read;
        try {
            read.emplace(services_, process, job);
        } catch (const std::system_error&) {
            // Without a thread of its own the read holds the window as long as it takes.
            return job();
        }
        if (!read->done().WaitFor(kReadMoment)) {
            // The first dump's window is not on screen yet: shown, it can at least be ended.
            if (!IsVisible()) {
                Show();
            }
            static_cast<void>(toolkit::HandleEventsUntil(
                read->done(), [&] { return cancelClicks_ != cancelClicks; }));
        }
        return read->Finish();
    };
    reading_ = true;
    const ProcessOperation::ReadResult result =
        ProcessOperation::ReadMemory(services_, state_.TargetPid, state_.AddressText,
                                     state_.ByteCount, block, digits, readAside);
    reading_ = false;
    return result;
}

void frmProcessView::DumpMemory() {
    using ProcessOperation::ReadResult;
    // A count this process cannot hold is refused before anything is read or allocated; the
    // block is taken only when the process was the target both before and after the read.
    std::string block;
    const ProcessOperation::AddressDigits digits = CurrentRange().digits;
    ReadResult result = ReadResult::OpenFailed;
    SetBusyPointer(true);
    // The window answers events while the read runs: nothing that would start a dump may be
    // chosen meanwhile, no more than while the listing is written.
    SetDumpStarters(false);
    if (state_.ByteCount > byteCountLimit_.value_or(ByteCountLimit(availableMemory_()))) {
        result = ReadResult::InvalidArgument;
    } else if (StillTheTarget()) {
        result = ReadAside(block, digits);
        if (result == ReadResult::Success && !StillTheTarget()) {
            result = ReadResult::OpenFailed;
        }
    }
    if (result != ReadResult::Success) {
        SetBusyPointer(false);
        SetDumpStarters(true);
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
    const ListingExtent extent = ListingExtentOf(state_.ByteCount, digits);
    try {
        rtxtProcessDump.Reserve(extent.characters, extent.lines);
    } catch (const std::bad_alloc&) {
        state_.HexText = std::move(previousBlock);
        SetBusyPointer(false);
        SetDumpStarters(true);
        ShowInvalidArgument(*this);
        return;
    }

    state_.CancelRequested = false;
    const std::uint64_t startAddress =
        ProcessOperation::ParseHexAddress(state_.AddressText, digits).value_or(0);
    KeptFocus focus(*this);
    BoxListing listing(rtxtProcessDump);
    rtxtProcessDump.SetVisible(false);
    bool outOfMemory = false;
    try {
        listing.SetEmpty();
        cmdDump.SetCaption(kBusyCaption);
        cmdDump.SetEnabled(false);
        SetDumpStarters(false);
        SetBusyPointer(true);
        PlaceColumnHeaders(digits);
        focus.Displaced();

        // Between two looks at the events nothing can set the cancel flag: the bytes up to the
        // next look are written as one run.
        const WritingPace pace{
            .runLength = [this] { return std::min(toolkit::CallsToNextLook(), writingRunLimit_); },
            .afterRun =
                [this](std::int64_t bytes) {
                    toolkit::ProcessPendingEvents(bytes);
                    return state_.CancelRequested;
                }};
        toolkit::LookAtNextCall();
        WriteListing(listing, startAddress, state_.HexText, state_.ByteCount, pace, digits);
    } catch (const std::bad_alloc&) {
        outOfMemory = true;
        rtxtProcessDump.Revert();
        PlaceColumnHeaders(shownDigits_);
        state_.HexText = std::move(previousBlock);
        state_.CancelRequested = previousCancel;
    }
    if (!outOfMemory) {
        shownDigits_ = digits;
    }

    // Shown, the box lets go of what it kept of the listing before, which reads that block.
    rtxtProcessDump.SetVisible(true);
    previousBlock = std::string();
    cmdDump.SetCaption(kDumpCaption);
    cmdDump.SetEnabled(true);
    SetDumpStarters(true);
    SetBusyPointer(false);
    focus.Restore();
    if (outOfMemory) {
        ShowInvalidArgument(*this);
    }
}

void frmProcessView::SetDumpStarters(bool enabled) {
    dumping_ = !enabled;
    mnuMemoryMap->SetEnabled(enabled);
    mnuWideAddresses->SetEnabled(enabled && WideAddressesPossible());
    if (memoryMap_) {
        memoryMap_->SetPicksEnabled(enabled);
    }
}

AddressRange frmProcessView::CurrentRange() const {
    return wideAddresses_ && space_ ? WideRange(space_->userEnd) : kNarrowRange;
}

void frmProcessView::SetWideAddresses(bool wide) {
    wideAddresses_ = wide;
    const AddressRange range = CurrentRange();
    lbl02.SetCaption(AddressLabelText(range));
    if (!wide) {
        // An address that needs more than 8 digits stays whole, for the next dump to refuse.
        if (std::string narrowed = Narrowed(txtAddress.Text()); !narrowed.empty()) {
            txtAddress.SetText(narrowed);
        }
    }
    txtAddress.SetMaxLength(ProcessOperation::DigitCount(range.digits));
    // The box grows by the extra digits, and the note at its right moves over.
    const auto extra = static_cast<int>(std::lround(
        (ProcessOperation::DigitCount(range.digits) - 8) * txtAddress.CharWidthTwips()));
    txtAddress.Resize(layout::txtAddress.width + extra, layout::txtAddress.height);
    lbl03.MoveTo(layout::lbl03.left + extra, layout::lbl03.top);
}

void frmProcessView::PlaceColumnHeaders(ProcessOperation::AddressDigits digits) {
    // The byte columns move right by the extra digits, and ADDRESS stays over the middle of the
    // address column.
    const auto extra = static_cast<int>(
        std::lround((ProcessOperation::DigitCount(digits) - 8) * rtxtProcessDump.CharWidthTwips()));
    lbl01.MoveTo(layout::lbl01.left + extra, layout::lbl01.top);
    lbl00.MoveTo(layout::lbl00.left + extra / 2, layout::lbl00.top);
    FitWidth(extra);
}

void frmProcessView::FitWidth(int extra) {
    // The lines grow by the extra digits: the box grows with them, and the window, with the
    // buttons at its right edge. Only a change is applied, which costs each control its font.
    if (rtxtProcessDump.place().width == layout::rtxtProcessDump.width + extra) {
        return;
    }
    rtxtProcessDump.Resize(layout::rtxtProcessDump.width + extra, layout::rtxtProcessDump.height);
    // The address label has the room up to the buttons for its longer range.
    lbl02.Resize(layout::lbl02.width + extra, layout::lbl02.height);
    cmdDump.MoveTo(layout::cmdDump.left + extra, layout::cmdDump.top);
    cmdCancel.MoveTo(layout::cmdCancel.left + extra, layout::cmdCancel.top);
    cmdEnd.MoveTo(layout::cmdEnd.left + extra, layout::cmdEnd.top);
    SetClientSize(layout::kClientWidth + extra, layout::kClientHeight);
    // Grown under the map, the listing is given its room as after a pick.
    if (memoryMap_ && memoryMap_->IsVisible()) {
        memoryMap_->GiveWay();
    }
}

std::int64_t frmProcessView::PickLimit() const {
    return byteCountLimit_.value_or(ByteCountLimit(availableMemory_()));
}

void frmProcessView::mnuMemoryMap_Click() {
    if (!memoryMap_) {
        memoryMap_ = std::make_unique<frmMemoryMap>(*this, static_cast<MemoryMapHost&>(*this));
    }
    memoryMap_->Open();
}

ProcessOperation::ReadResult frmProcessView::TakeRegions(
    std::vector<ProcessOperation::Region>& regions, std::uint32_t& addressBits) {
    using ProcessOperation::ReadResult;
    if (!StillTheTarget()) {
        return ReadResult::OpenFailed;
    }
    LearnAddressSpace();
    std::vector<ProcessOperation::Region> taken;
    const ReadResult result = ProcessOperation::ListRegions(services_, state_.TargetPid, taken);
    if (result != ReadResult::Success) {
        return result;
    }
    // Regions taken from a process that has since given its ID to another are not its own.
    if (!StillTheTarget()) {
        return ReadResult::OpenFailed;
    }
    regions = std::move(taken);
    addressBits = space_ ? space_->bits : 32;
    return ReadResult::Success;
}

void frmProcessView::DumpPick(const RegionPick& pick) {
    if (!cmdDump.IsEnabled()) {
        return;
    }
    if (pick.needsWideAddresses && mnuWideAddresses->IsEnabled() &&
        !mnuWideAddresses->IsChecked()) {
        mnuWideAddresses->SetChecked(true);
        SetWideAddresses(true);
    }
    txtAddress.SetText(wideAddresses_ ? pick.addressText : Narrowed(pick.addressText));
    txtBytes.SetText(std::to_string(pick.byteCount));
    Activate();
    cmdDump.Focus();
    cmdDump_Click();
}

void frmProcessView::cmdDump_Click() {
    // Dumps never nest: while a read runs the window handles its events, but starts no dump.
    if (reading_) {
        return;
    }
    const auto checked = CheckDumpRequest(txtAddress.Text(), txtBytes.Text(), CurrentRange());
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
