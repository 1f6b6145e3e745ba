#include "rich_text_box.h"

#include <windows.h>

#include <imm.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "line_layout.h"
#include "listing_model.h"
#include "pointer_rules.h"
#include "twips.h"
#include "win32/key_hook_filter.h"
#include "win32/listing_accessible.h"
#include "win32/native.h"

namespace toolkit {

namespace win32 {

namespace {

using Motion = listing::ListingModel::Motion;
using Position = listing::ListingModel::Position;

constexpr DWORD kListingStyle = WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL;
// A copy up to this many characters goes onto the clipboard at once, so that it outlives the
// program; a longer one is made only when a paste asks for it.
constexpr std::size_t kCopiedAtOnce = std::size_t{1} << 20;
// How long a copy or a paste waits for another program to let go of the clipboard, and how
// long the end of the program waits to hand over a copy that a paste would ask for later.
constexpr DWORD kClipboardPatience = 50;
constexpr DWORD kHandOverPatience = 1000;
// Tries again to stop the clipboard offering a copy that can no longer be made.
constexpr UINT_PTR kWithdrawTimer = 1;
constexpr UINT kWithdrawMilliseconds = 100;
// Goes on with a drag held past an edge.
constexpr UINT_PTR kDragTimer = 2;

enum Command : UINT { kCut = 1, kCopy, kPaste, kDelete, kSelectAll, kUndo };

[[nodiscard]] bool Held(int key) {
    return ::GetKeyState(key) < 0;
}

// A DC of the view with its font chosen, for measuring text.
class FontDc {
public:
    FontDc(HWND hwnd, HFONT font) : hwnd_(hwnd), dc_(::GetDC(hwnd)) {
        previous_ = ::SelectObject(dc_, font);
    }
    ~FontDc() {
        static_cast<void>(::SelectObject(dc_, previous_));
        static_cast<void>(::ReleaseDC(hwnd_, dc_));
    }
    FontDc(const FontDc&) = delete;
    FontDc& operator=(const FontDc&) = delete;
    [[nodiscard]] HDC get() const { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
    HGDIOBJ previous_ = nullptr;
};

class OwnedMenu {
public:
    OwnedMenu() : menu_(::CreatePopupMenu()) {}
    ~OwnedMenu() { static_cast<void>(::DestroyMenu(menu_)); }
    OwnedMenu(const OwnedMenu&) = delete;
    OwnedMenu& operator=(const OwnedMenu&) = delete;
    [[nodiscard]] HMENU get() const { return menu_; }

private:
    HMENU menu_;
};

// Opens the clipboard for `hwnd` and closes it again. Another program may hold it open for a
// moment, so tries are made for up to `patience` milliseconds.
class OpenedClipboard {
public:
    explicit OpenedClipboard(HWND hwnd, DWORD patience = kClipboardPatience) {
        const ULONGLONG until = ::GetTickCount64() + patience;
        while (!(open_ = ::OpenClipboard(hwnd) != FALSE) && ::GetTickCount64() < until) {
            ::Sleep(5);
        }
    }
    ~OpenedClipboard() {
        if (open_) {
            static_cast<void>(::CloseClipboard());
        }
    }
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;
    [[nodiscard]] bool open() const { return open_; }

private:
    bool open_ = false;
};

[[nodiscard]] int Extent(HDC dc, std::u16string_view text) {
    SIZE size{};
    if (!text.empty()) {
        static_cast<void>(::GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t*>(text.data()),
                                                  static_cast<int>(text.size()), &size));
    }
    return size.cx;
}

// A line laid out in the font chosen into `dc`, `cell` pixels a cell.
[[nodiscard]] listing::LineLayout LayoutIn(HDC dc, std::u16string_view line, int cell) {
    std::vector<int> ends;
    return listing::LineLayout(line, cell, [dc, &ends](std::u16string_view run, double* out) {
        ends.assign(run.size(), 0);
        SIZE size{};
        static_cast<void>(::GetTextExtentExPointW(dc, reinterpret_cast<const wchar_t*>(run.data()),
                                                  static_cast<int>(run.size()), 0, nullptr,
                                                  ends.data(), &size));
        std::copy(ends.begin(), ends.end(), out);
    });
}

// Draws the laid-out line at (x, y): its text as the font draws it, a box for a character the
// font has no glyph for, within `clip` where one is given.
void DrawLine(HDC dc, const listing::LineLayout& layout, std::u16string_view line, int x, int y,
              int ascent, const RECT* clip) {
    for (const listing::LineLayout::Run& run : layout.Runs()) {
        const int left = x + static_cast<int>(std::lround(run.left));
        const int right = x + static_cast<int>(std::lround(run.right));
        if (clip != nullptr && (right <= clip->left || left >= clip->right)) {
            continue;
        }
        if (run.shape == listing::Shape::Box) {
            const int inset = std::max(1, (right - left) / 10);
            RECT box{left + inset, y + ascent / 5, right - inset, y + ascent};
            if (clip != nullptr) {
                box.left = std::max(box.left, clip->left);
                box.right = std::min(box.right, clip->right);
            }
            const HBRUSH ink = ::CreateSolidBrush(::GetTextColor(dc));
            static_cast<void>(::FrameRect(dc, &box, ink));
            static_cast<void>(::DeleteObject(ink));
            continue;
        }
        const std::u16string_view units = line.substr(run.from, run.to - run.from);
        static_cast<void>(::ExtTextOutW(dc, left, y, clip != nullptr ? ETO_CLIPPED : 0, clip,
                                        reinterpret_cast<const wchar_t*>(units.data()),
                                        static_cast<UINT>(units.size()), nullptr));
    }
}

// The units [from, to) of `text` as a block of CF_UNICODETEXT, written straight into it, or
// nullptr where there is no memory for it.
[[nodiscard]] HGLOBAL UnicodeBlock(const listing::ListingModel& text, Position from, Position to) {
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, (to - from + 1) * sizeof(char16_t));
    if (block == nullptr) {
        return nullptr;
    }
    auto* units = static_cast<char16_t*>(::GlobalLock(block));
    if (units == nullptr) {
        static_cast<void>(::GlobalFree(block));
        return nullptr;
    }
    text.CopyUnits(from, to, units);
    units[to - from] = u'\0';
    static_cast<void>(::GlobalUnlock(block));
    return block;
}

LRESULT CALLBACK ListingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

[[nodiscard]] const wchar_t* ListingClass() {
    static const ATOM atom = [] {
        WNDCLASSEXW listingClass{};
        listingClass.cbSize = sizeof(listingClass);
        listingClass.style = CS_DBLCLKS;
        listingClass.lpfnWndProc = ListingProc;
        listingClass.hInstance = ::GetModuleHandleW(nullptr);
        listingClass.hCursor = ::LoadCursorW(nullptr, IDC_IBEAM);
        listingClass.lpszClassName = L"NozokiListing";
        return ::RegisterClassExW(&listingClass);
    }();
    return reinterpret_cast<const wchar_t*>(std::uintptr_t{atom});
}

// What the clipboard was promised and not yet given: nothing, the copied part of the text, that
// part made already, or a copy that can no longer be made, which the clipboard is to stop
// offering as soon as it can be opened.
enum class Promise { None, FromText, Made, Lost };

// The listing box: a view of its own that holds the text once and lays out only the lines in
// sight, since the system's edit box lays out every line anew on each change of a long text.
struct Listing final : NativeControl {
    Listing(NativeWindow& window, const Place& place)
        : NativeControl(window, place, ListingClass(), kListingStyle, WS_EX_CLIENTEDGE, L"") {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        static_cast<void>(::ImmAssociateContextEx(hwnd, nullptr, 0));
        Refresh();
    }
    ~Listing() override {
        HandOverCopy();
        if (madeCopy != nullptr) {
            static_cast<void>(::GlobalFree(madeCopy));
        }
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    }

    // Asked after every run of a dump, where a look at the window's style (a call into the
    // system, under Wine 150 ns) would cost more than the byte: kept as it changes instead.
    [[nodiscard]] bool Shown() const { return visible; }

    // Before the text changes, a copy still to be made is made from the text it was taken of:
    // given to the clipboard, or kept ready while another program holds the clipboard open.
    void Changing() {
        if (copy != Promise::FromText) {
            return;
        }
        const OpenedClipboard clipboard(hwnd);
        if (clipboard.open()) {
            GiveCopy();
            return;
        }
        madeCopy = UnicodeBlock(text, copied.first, copied.second);
        copy = madeCopy != nullptr ? Promise::Made : Promise::Lost;
        if (copy == Promise::Lost) {
            static_cast<void>(::SetTimer(hwnd, kWithdrawTimer, kWithdrawMilliseconds, nullptr));
        }
    }
    void Changed(bool scrollToCaret) {
        if (!Shown()) {
            return;
        }
        Refresh();
        if (scrollToCaret) {
            ScrollToCaret();
        }
        PlaceCaret();
        Tell();
    }
    // Tells assistive technology what changed since it was last told: the text, the selection.
    void Tell() {
        if (text.Revision() != told.revision) {
            ::NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, hwnd, OBJID_CLIENT, CHILDID_SELF);
        }
        const bool selected = text.HasSelection() || told.anchor != told.caret;
        if (selected && (text.Anchor() != told.anchor || text.Caret() != told.caret)) {
            ::NotifyWinEvent(EVENT_OBJECT_TEXTSELECTIONCHANGED, hwnd, OBJID_CLIENT, CHILDID_SELF);
        }
        told = {text.Revision(), text.Anchor(), text.Caret()};
    }

    void SetText(std::string_view utf8) {
        Changing();
        text.SetText(utf8);
        topLine = 0;
        scrollX = 0;
        Changed(false);
    }
    void Clear() {
        Changing();
        // A hidden box keeps what it showed, should the text that replaces it fail.
        if (!Shown() && !shown) {
            text.KeepShown();
            shown.emplace(Kept{topLine, scrollX});
        }
        text.Clear();
        topLine = 0;
        scrollX = 0;
        Changed(false);
    }
    void Revert() {
        if (!shown) {
            return;
        }
        Changing();
        text.Revert();
        topLine = shown->topLine;
        scrollX = shown->scrollX;
        shown.reset();
        Changed(false);
    }
    void Append(std::string_view utf8) {
        Changing();
        text.Append(utf8);
        Changed(false);
    }
    void BeginDump(std::string_view hex, std::uint64_t start, int digits) {
        Clear();
        text.BeginDump(hex, start, digits);
        Changed(false);
    }
    void SetDumpWritten(std::size_t bytes) {
        text.SetDumpWritten(bytes);
        Changed(false);
    }
    void DropOpeningBreak() {
        Changing();
        text.DropOpeningBreak();
        Changed(false);
    }
    void Showing() override {
        text.ForgetShown();
        shown.reset();
        Refresh();
        // What was written while hidden, told at once.
        Tell();
    }

    void ApplyDpi() override {
        NativeControl::ApplyDpi();
        ApplyTextStart();
    }
    void ApplyTextStart() {
        // The text start counts from the box's outer edge, the client area from inside its border.
        RECT frame{};
        POINT client{};
        static_cast<void>(::GetWindowRect(hwnd, &frame));
        static_cast<void>(::ClientToScreen(hwnd, &client));
        const auto start = static_cast<int>(std::lround(textStart * window.dpi / 96.0));
        margin = std::max(0, start - static_cast<int>(client.x - frame.left));
        Refresh();
    }

    void TakeFont(HFONT chosen) {
        shownFont = chosen;
        const FontDc dc(hwnd, shownFont);
        TEXTMETRICW metrics{};
        static_cast<void>(::GetTextMetricsW(dc.get(), &metrics));
        lineHeight = std::max<int>(1, metrics.tmHeight);
        ascent = metrics.tmAscent;
        charWidth = std::max(1, Extent(dc.get(), u"0"));
        // A font of another size, as at another DPI, takes a caret of its own height.
        if (::GetFocus() == hwnd) {
            MakeCaret();
        }
        Refresh();
    }

    [[nodiscard]] RECT Client() const {
        RECT client{};
        static_cast<void>(::GetClientRect(hwnd, &client));
        return client;
    }
    [[nodiscard]] std::size_t LinesInSight() const {
        return static_cast<std::size_t>(std::max<LONG>(1, Client().bottom / lineHeight));
    }
    [[nodiscard]] int TextWidth() const {
        return margin + static_cast<int>(text.WidestColumns()) * charWidth + charWidth;
    }

    // What a scroll bar is given: its range from 0, its page and its position.
    struct Bar {
        int max;
        UINT page;
        int position;
        bool operator==(const Bar&) const = default;
    };

    // Sets the scroll bars to the text: a bar only where the text does not fit. Repaints the
    // whole text where `repaint` asks, or where the view moved.
    void Refresh(bool repaint = true) {
        if (refreshing) {
            return;
        }
        refreshing = true;
        const RECT before = Client();
        // Showing one bar takes room from the other direction, so this settles in two rounds.
        for (int round = 0; round < 2; ++round) {
            const std::size_t lines = text.LineCount();
            const std::size_t sight = LinesInSight();
            topLine = std::min(topLine, lines > sight ? lines - sight : 0);
            SetBar(SB_VERT, {static_cast<int>(lines - 1), static_cast<UINT>(sight),
                             static_cast<int>(topLine)});
            const int width = std::max<LONG>(1, Client().right);
            scrollX = std::clamp(scrollX, 0, std::max(0, TextWidth() - width));
            SetBar(SB_HORZ, {TextWidth() - 1, static_cast<UINT>(width), scrollX});
        }
        refreshing = false;
        const RECT after = Client();
        if (repaint || topLine != painted.topLine || scrollX != painted.scrollX ||
            ::EqualRect(&before, &after) == FALSE) {
            RepaintAll();
        }
        PlaceCaret();
    }
    // Each redraw of a bar costs the system more than drawing the lines in sight, so a bar is
    // set only when what it shows changes.
    void SetBar(int bar, const Bar& wanted) {
        std::optional<Bar>& given = bar == SB_VERT ? verticalBar : horizontalBar;
        if (given == wanted) {
            return;
        }
        given = wanted;
        SCROLLINFO info{sizeof(SCROLLINFO),
                        SIF_RANGE | SIF_PAGE | SIF_POS,
                        0,
                        wanted.max,
                        wanted.page,
                        wanted.position,
                        0};
        static_cast<void>(::SetScrollInfo(hwnd, bar, &info, TRUE));
    }

    // The selection as Paint shows it: none without the focus.
    [[nodiscard]] std::pair<Position, Position> ShownSelection() const {
        return ::GetFocus() == hwnd ? std::pair{text.SelectionStart(), text.SelectionEnd()}
                                    : std::pair<Position, Position>{0, 0};
    }
    void RepaintAll() {
        static_cast<void>(::InvalidateRect(hwnd, nullptr, FALSE));
        painted = {topLine, scrollX, ShownSelection()};
    }
    // Repaints only the lines whose selection now shows otherwise than when they were painted:
    // those between the old and the new start, and between the old and the new end.
    void RepaintSelection() {
        const auto now = ShownSelection();
        const auto before = std::exchange(painted.selection, now);
        const RECT client = Client();
        const auto lines = [&](Position one, Position other) {
            if (one == other) {
                return;
            }
            const std::size_t size = text.Size();
            const auto first = static_cast<long long>(text.LineOf(std::min({one, other, size})));
            const auto last =
                static_cast<long long>(text.LineOf(std::min(std::max(one, other), size)));
            const auto top = static_cast<long long>(topLine);
            RECT rows = client;
            rows.top = static_cast<LONG>(
                std::clamp<long long>((first - top) * lineHeight, 0, client.bottom));
            rows.bottom = static_cast<LONG>(
                std::clamp<long long>((last + 1 - top) * lineHeight, 0, client.bottom));
            if (rows.top < rows.bottom) {
                static_cast<void>(::InvalidateRect(hwnd, &rows, FALSE));
            }
        };
        lines(before.first, now.first);
        lines(before.second, now.second);
    }

    // Where in the client area a position of the text is drawn.
    [[nodiscard]] POINT PointOf(Position position) const {
        const std::size_t line = text.LineOf(position);
        const FontDc dc(hwnd, shownFont);
        const listing::LineLayout layout = LayoutIn(dc.get(), text.Line(line), charWidth);
        const auto x = static_cast<int>(std::lround(layout.X(position - text.LineStart(line))));
        const auto row = static_cast<long long>(line) - static_cast<long long>(topLine);
        return POINT{margin - scrollX + x,
                     static_cast<LONG>(std::clamp<long long>(row * lineHeight, -32000, 32000))};
    }

    // The position nearest to a point of the client area.
    [[nodiscard]] Position PositionAt(int x, int y) const {
        const long long row = y < 0 ? -1 - (-y - 1) / lineHeight : y / lineHeight;
        const long long wanted = static_cast<long long>(topLine) + row;
        const auto line = static_cast<std::size_t>(
            std::clamp<long long>(wanted, 0, static_cast<long long>(text.LineCount()) - 1));
        const FontDc dc(hwnd, shownFont);
        const listing::LineLayout layout = LayoutIn(dc.get(), text.Line(line), charWidth);
        return text.LineStart(line) + layout.ColumnAt(x - margin + scrollX);
    }

    void PlaceCaret() {
        if (::GetFocus() != hwnd) {
            return;
        }
        const POINT at = PointOf(text.Caret());
        static_cast<void>(::SetCaretPos(at.x, at.y));
        // Not every system's caret says where it went; one word more where it does is harmless.
        if (at.x != toldCaretAt.x || at.y != toldCaretAt.y) {
            toldCaretAt = at;
            ::NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, hwnd, OBJID_CARET, CHILDID_SELF);
        }
    }

    void ScrollToCaret() {
        const std::size_t line = text.LineOf(text.Caret());
        const std::size_t sight = LinesInSight();
        if (line < topLine) {
            topLine = line;
        } else if (line >= topLine + sight) {
            topLine = line - sight + 1;
        }
        const int x = PointOf(text.Caret()).x + scrollX;
        const int width = Client().right;
        if (x - scrollX < margin && x < scrollX + margin) {
            scrollX = std::max(0, x - width / 3);
        } else if (x >= scrollX + width - charWidth) {
            scrollX = x - width + width / 3;
        }
        Refresh(false);
    }

    void ScrollTo(long long line, int x) {
        const std::size_t lines = text.LineCount();
        const std::size_t sight = LinesInSight();
        const auto last = static_cast<long long>(lines > sight ? lines - sight : 0);
        topLine = static_cast<std::size_t>(std::clamp<long long>(line, 0, last));
        scrollX = x;
        Refresh(false);
    }

    void Scroll(int bar, WORD request) {
        SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
        static_cast<void>(::GetScrollInfo(hwnd, bar, &info));
        const bool vertical = bar == SB_VERT;
        const int line = vertical ? 1 : charWidth;
        const int page = std::max(1, static_cast<int>(info.nPage) - (vertical ? 0 : charWidth));
        long long position = info.nPos;
        switch (request) {
            case SB_LINEUP:
                position -= line;
                break;
            case SB_LINEDOWN:
                position += line;
                break;
            case SB_PAGEUP:
                position -= page;
                break;
            case SB_PAGEDOWN:
                position += page;
                break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION:
                position = info.nTrackPos;
                break;
            case SB_TOP:
                position = 0;
                break;
            case SB_BOTTOM:
                position = info.nMax;
                break;
            default:
                return;
        }
        if (vertical) {
            ScrollTo(position, scrollX);
        } else {
            ScrollTo(static_cast<long long>(topLine),
                     static_cast<int>(std::clamp<long long>(position, 0, 1 << 30)));
        }
    }

    void Paint() {
        PAINTSTRUCT paint{};
        const HDC dc = ::BeginPaint(hwnd, &paint);
        const HGDIOBJ previous = ::SelectObject(dc, shownFont);
        const RECT client = Client();
        const HBRUSH background = ::GetSysColorBrush(COLOR_WINDOW);
        const HBRUSH highlight = ::GetSysColorBrush(COLOR_HIGHLIGHT);
        static_cast<void>(::SetBkMode(dc, TRANSPARENT));
        const std::size_t first =
            topLine + static_cast<std::size_t>(paint.rcPaint.top / lineHeight);
        const std::size_t end = std::min(
            text.LineCount(), topLine + static_cast<std::size_t>(
                                            (paint.rcPaint.bottom + lineHeight - 1) / lineHeight));
        // As the edit box, the selection shows only while the view has the focus.
        const bool focused = ::GetFocus() == hwnd;
        const Position selectionStart = focused ? text.SelectionStart() : 0;
        const Position selectionEnd = focused ? text.SelectionEnd() : 0;
        int y = static_cast<int>(first - topLine) * lineHeight;
        for (std::size_t line = first; line < end; ++line, y += lineHeight) {
            const RECT row{client.left, y, client.right, y + lineHeight};
            static_cast<void>(::FillRect(dc, &row, background));
            const std::u16string units = text.Line(line);
            const listing::LineLayout layout = LayoutIn(dc, units, charWidth);
            const Position start = text.LineStart(line);
            const int x = margin - scrollX;
            static_cast<void>(::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT)));
            DrawLine(dc, layout, units, x, y, ascent, nullptr);
            const std::size_t from =
                std::clamp(selectionStart, start, start + units.size()) - start;
            const std::size_t to = std::clamp(selectionEnd, start, start + units.size()) - start;
            // A selected break shows as the width of a space after the line.
            const bool breakSelected =
                selectionStart <= start + units.size() && selectionEnd > start + units.size();
            if (from < to || breakSelected) {
                const int left = x + static_cast<int>(std::lround(layout.X(from)));
                const int right = x + static_cast<int>(std::lround(layout.X(to))) +
                                  (breakSelected ? charWidth : 0);
                const RECT marked{left, y, right, y + lineHeight};
                static_cast<void>(::FillRect(dc, &marked, highlight));
                static_cast<void>(::SetTextColor(dc, ::GetSysColor(COLOR_HIGHLIGHTTEXT)));
                DrawLine(dc, layout, units, x, y, ascent, &marked);
            }
        }
        if (y < paint.rcPaint.bottom) {
            const RECT rest{client.left, y, client.right, client.bottom};
            static_cast<void>(::FillRect(dc, &rest, background));
        }
        static_cast<void>(::SelectObject(dc, previous));
        static_cast<void>(::EndPaint(hwnd, &paint));
    }

    void Moved(bool scroll) {
        if (scroll) {
            ScrollToCaret();
        }
        RepaintSelection();
        PlaceCaret();
        if (Shown()) {
            Tell();
        }
    }

    void Replace(std::u16string_view with) {
        Changing();
        text.ReplaceSelection(with);
        Changed(true);
    }

    // The selection onto the clipboard: a short one at once, a long one when it is asked for;
    // a cut's at once, since the text it is made from goes. Whether the clipboard took it.
    bool Copy(bool cut = false) {
        if (!text.HasSelection()) {
            return false;
        }
        // Made before the clipboard is emptied, so that a copy that cannot be made leaves what
        // the clipboard held.
        const bool atOnce = cut || text.SelectionEnd() - text.SelectionStart() <= kCopiedAtOnce;
        const HGLOBAL block =
            atOnce ? UnicodeBlock(text, text.SelectionStart(), text.SelectionEnd()) : nullptr;
        if (atOnce && block == nullptr) {
            return false;
        }
        const OpenedClipboard clipboard(hwnd);
        // Emptying it drops an earlier copy still to be made, unmade.
        if (!clipboard.open() || !::EmptyClipboard()) {
            if (block != nullptr) {
                static_cast<void>(::GlobalFree(block));
            }
            return false;
        }
        if (atOnce) {
            if (::SetClipboardData(CF_UNICODETEXT, block) == nullptr) {
                static_cast<void>(::GlobalFree(block));
                return false;
            }
            return true;
        }
        copied = {text.SelectionStart(), text.SelectionEnd()};
        // No data: the clipboard asks for it with WM_RENDERFORMAT.
        static_cast<void>(::SetClipboardData(CF_UNICODETEXT, nullptr));
        copy = Promise::FromText;
        return true;
    }
    // Gives the clipboard, open now, the copy it was promised. Whether it could.
    bool Render() {
        HGLOBAL block = nullptr;
        if (copy == Promise::Made) {
            block = std::exchange(madeCopy, nullptr);
        } else if (copy == Promise::FromText) {
            block = UnicodeBlock(text, copied.first, copied.second);
        }
        if (block == nullptr) {
            return false;
        }
        if (::SetClipboardData(CF_UNICODETEXT, block) == nullptr) {
            if (copy == Promise::Made) {
                madeCopy = block;
            } else {
                static_cast<void>(::GlobalFree(block));
            }
            return false;
        }
        copy = Promise::None;
        return true;
    }
    // With the clipboard open by this view: the copy still promised, or where it cannot be
    // made, no longer the promise of it.
    void GiveCopy() {
        if (::GetClipboardOwner() == hwnd && !Render()) {
            static_cast<void>(::EmptyClipboard());
        }
        Forget();
    }
    // The promise is gone: given, emptied away or another program's copy in its place.
    void Forget() {
        copy = Promise::None;
        if (madeCopy != nullptr) {
            static_cast<void>(::GlobalFree(std::exchange(madeCopy, nullptr)));
        }
        static_cast<void>(::KillTimer(hwnd, kWithdrawTimer));
    }
    // Makes a copy still promised while the view still holds its text, as the program ends.
    void HandOverCopy() {
        if (copy == Promise::None) {
            return;
        }
        const OpenedClipboard clipboard(hwnd, kHandOverPatience);
        if (clipboard.open()) {
            GiveCopy();
        }
    }
    // The timer's try at a copy that can no longer be made: the clipboard stops offering it.
    void Withdraw() {
        const OpenedClipboard clipboard(hwnd, 0);
        if (clipboard.open()) {
            GiveCopy();
        }
    }
    void Paste() {
        std::u16string pasted;
        bool given = false;
        {
            const OpenedClipboard clipboard(hwnd);
            if (!clipboard.open()) {
                return;
            }
            if (HANDLE block = ::GetClipboardData(CF_UNICODETEXT)) {
                // Taken before the block is locked: memory that runs short leaves it unlocked.
                pasted.reserve(::GlobalSize(block) / sizeof(char16_t));
                if (const auto* units = static_cast<const char16_t*>(::GlobalLock(block))) {
                    // Another program's block need not end in a NUL: no further than its size.
                    const std::u16string_view whole(units, ::GlobalSize(block) / sizeof(char16_t));
                    pasted.assign(whole.substr(0, whole.find(u'\0')));
                    given = true;
                    static_cast<void>(::GlobalUnlock(block));
                }
            }
        }
        // With no text on the clipboard the selection stays.
        if (given) {
            Replace(pasted);
        }
    }
    void Run(UINT command) {
        switch (command) {
            case kCut:
                // Only what reached the clipboard is taken from the text.
                if (Copy(true)) {
                    Replace({});
                }
                break;
            case kCopy:
                Copy();
                break;
            case kPaste:
                Paste();
                break;
            case kDelete:
                Replace({});
                break;
            case kSelectAll:
                text.SelectAll();
                Moved(false);
                break;
            case kUndo:
                if (text.CanUndo()) {
                    Changing();
                    text.Undo();
                    Changed(true);
                }
                break;
            default:
                break;
        }
    }

    void ContextMenu(LPARAM at) {
        POINT where{GET_X_LPARAM(at), GET_Y_LPARAM(at)};
        if (at == -1) {
            const POINT caret = PointOf(text.Caret());
            const RECT client = Client();
            const listing::AreaPoint inside = listing::KeyboardMenuAt(
                {static_cast<double>(caret.x), static_cast<double>(caret.y)}, lineHeight,
                {static_cast<double>(client.right), static_cast<double>(client.bottom)});
            where = POINT{static_cast<LONG>(inside.x), static_cast<LONG>(inside.y)};
            static_cast<void>(::ClientToScreen(hwnd, &where));
        }
        const OwnedMenu menu;
        const UINT selection = text.HasSelection() ? MF_ENABLED : MF_GRAYED;
        const UINT paste = ::IsClipboardFormatAvailable(CF_UNICODETEXT) ? MF_ENABLED : MF_GRAYED;
        const UINT all = text.Size() > 0 ? MF_ENABLED : MF_GRAYED;
        const UINT undo = text.CanUndo() ? MF_ENABLED : MF_GRAYED;
        static_cast<void>(::AppendMenuW(menu.get(), MF_STRING | undo, kUndo, L"元に戻す(&U)"));
        static_cast<void>(::AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr));
        static_cast<void>(::AppendMenuW(menu.get(), MF_STRING | selection, kCut, L"切り取り(&T)"));
        static_cast<void>(::AppendMenuW(menu.get(), MF_STRING | selection, kCopy, L"コピー(&C)"));
        static_cast<void>(::AppendMenuW(menu.get(), MF_STRING | paste, kPaste, L"貼り付け(&P)"));
        static_cast<void>(::AppendMenuW(menu.get(), MF_STRING | selection, kDelete, L"削除(&D)"));
        static_cast<void>(::AppendMenuW(menu.get(), MF_SEPARATOR, 0, nullptr));
        static_cast<void>(
            ::AppendMenuW(menu.get(), MF_STRING | all, kSelectAll, L"すべて選択(&A)"));
        const auto chosen = static_cast<UINT>(
            ::TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, where.x,
                             where.y, 0, hwnd, nullptr));
        Run(chosen);
    }

    bool Key(WPARAM key) {
        const bool shift = Held(VK_SHIFT);
        const bool ctrl = Held(VK_CONTROL);
        const std::size_t page = LinesInSight();
        auto move = [&](Motion motion) {
            text.Move(motion, page, shift);
            if (motion == Motion::PageUp || motion == Motion::PageDown) {
                const long long by = motion == Motion::PageUp ? -static_cast<long long>(page)
                                                              : static_cast<long long>(page);
                ScrollTo(static_cast<long long>(topLine) + by, scrollX);
            }
            Moved(true);
            return true;
        };
        switch (key) {
            case VK_LEFT:
                return move(ctrl ? Motion::WordLeft : Motion::Left);
            case VK_RIGHT:
                return move(ctrl ? Motion::WordRight : Motion::Right);
            case VK_UP:
                return move(Motion::Up);
            case VK_DOWN:
                return move(Motion::Down);
            case VK_PRIOR:
                return move(Motion::PageUp);
            case VK_NEXT:
                return move(Motion::PageDown);
            case VK_HOME:
                return move(ctrl ? Motion::TextStart : Motion::LineStart);
            case VK_END:
                return move(ctrl ? Motion::TextEnd : Motion::LineEnd);
            case VK_DELETE:
                if (shift) {
                    Run(kCut);
                } else {
                    // Ctrl+Delete takes the rest of the line, as in the system's edit box.
                    Changing();
                    text.DeleteTo(ctrl ? Motion::LineEnd : Motion::Right);
                    Changed(true);
                }
                return true;
            case VK_INSERT:
                if (ctrl) {
                    Run(kCopy);
                } else if (shift) {
                    Run(kPaste);
                }
                return true;
            default:
                break;
        }
        if (!ctrl || Held(VK_MENU)) {
            return false;
        }
        switch (key) {
            case 'A':
                Run(kSelectAll);
                return true;
            case 'C':
                Run(kCopy);
                return true;
            case 'V':
                Run(kPaste);
                return true;
            case 'X':
                Run(kCut);
                return true;
            case 'Z':
                Run(kUndo);
                return true;
            default:
                return false;
        }
    }

    void Typed(WPARAM character) {
        if (character == VK_BACK) {
            Changing();
            text.DeleteBackward();
            Changed(true);
            return;
        }
        if (character == '\r') {
            Replace(u"\r\n");
            return;
        }
        if (character < 0x20 || character == 0x7F) {
            return;
        }
        const auto unit = static_cast<char16_t>(character);
        Replace(std::u16string_view(&unit, 1));
    }

    void Press(int x, int y, bool extend) {
        static_cast<void>(::SetFocus(hwnd));
        text.MoveCaret(PositionAt(x, y), extend);
        static_cast<void>(::SetCapture(hwnd));
        dragPoint = POINT{x, y};
        static_cast<void>(::SetTimer(hwnd, kDragTimer, listing::kDragScrollMilliseconds, nullptr));
        Moved(true);
    }
    void DragTo(int x, int y) {
        dragPoint = POINT{x, y};
        text.MoveCaret(PositionAt(x, y), true);
        Moved(true);
    }
    // A tick of a drag: past an edge, the view scrolls on and the selection follows.
    void DragOn() {
        // Against the text's area: its margin is past the left edge, and a line cut by the
        // bottom edge is past that edge, as a caret there would scroll it into sight.
        const listing::DragScroll step = listing::DragScrollAt(
            {static_cast<double>(dragPoint.x - margin), static_cast<double>(dragPoint.y)},
            {static_cast<double>(Client().right - margin),
             static_cast<double>(LinesInSight()) * lineHeight});
        if (!step.Scrolls()) {
            return;
        }
        ScrollTo(static_cast<long long>(topLine) + step.lines,
                 std::max(0, scrollX + step.columns * charWidth));
        text.MoveCaret(
            PositionAt(static_cast<int>(step.inside.x) + margin, static_cast<int>(step.inside.y)),
            true);
        Moved(false);
    }
    void SelectWordAt(int x, int y) {
        const auto [first, last] = text.WordAt(PositionAt(x, y));
        text.Select(first, last);
        Moved(true);
    }

    // The caret, as tall as a line and as wide as the window's DPI makes a pixel.
    void MakeCaret() {
        const int width = std::max(1, static_cast<int>(window.dpi / 96));
        static_cast<void>(::CreateCaret(hwnd, nullptr, width, lineHeight));
        toldCaretAt = POINT{-1, -1};
        PlaceCaret();
        static_cast<void>(::ShowCaret(hwnd));
    }
    void Focused(bool focused) {
        if (focused) {
            MakeCaret();
        } else {
            static_cast<void>(::DestroyCaret());
            // A drag ends with the focus.
            if (::GetCapture() == hwnd) {
                static_cast<void>(::ReleaseCapture());
            }
            toldCaretAt = POINT{-1, -1};
        }
        RepaintAll();
    }

    // EM_LINELENGTH: the length of the line that holds `at`; for -1, what the selection's lines
    // hold besides the selection.
    [[nodiscard]] std::size_t LineLengthAt(INT_PTR at) const {
        if (at >= 0) {
            return text.LineLength(text.LineOf(static_cast<std::size_t>(at)));
        }
        const std::size_t first = text.LineOf(text.SelectionStart());
        const std::size_t last = text.LineOf(text.SelectionEnd());
        const std::size_t before = text.SelectionStart() - text.LineStart(first);
        const std::size_t after =
            text.LineStart(last) + text.LineLength(last) -
            std::min(text.SelectionEnd(), text.LineStart(last) + text.LineLength(last));
        return before + after;
    }

    // EM_GETLINE: line `line` into the buffer whose first word tells its room, with no NUL.
    [[nodiscard]] LRESULT CopyLine(WPARAM line, LPARAM into) const {
        if (into == 0 || line >= text.LineCount()) {
            return 0;
        }
        auto* buffer = reinterpret_cast<char16_t*>(into);
        const std::size_t room = *reinterpret_cast<const WORD*>(into);
        const std::size_t length = std::min(room, text.LineLength(line));
        const Position start = text.LineStart(line);
        text.CopyUnits(start, start + length, buffer);
        return static_cast<LRESULT>(length);
    }

    [[nodiscard]] LRESULT TextInto(WPARAM room, LPARAM into) const {
        if (room == 0 || into == 0) {
            return 0;
        }
        const std::size_t size = std::min<std::size_t>(room - 1, text.Size());
        auto* out = reinterpret_cast<char16_t*>(into);
        text.CopyUnits(0, size, out);
        out[size] = u'\0';
        return static_cast<LRESULT>(size);
    }

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case WM_GETDLGCODE: {
                // Every key but Tab (the dialog manager's) and Escape, which does nothing here.
                LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS;
                const auto* pending = reinterpret_cast<const MSG*>(lParam);
                const bool navigation = pending != nullptr && pending->message == WM_KEYDOWN &&
                                        (pending->wParam == VK_TAB || pending->wParam == VK_ESCAPE);
                return navigation ? code : code | DLGC_WANTALLKEYS;
            }
            case WM_SETFONT:
                TakeFont(reinterpret_cast<HFONT>(wParam));
                return 0;
            case WM_GETFONT:
                return reinterpret_cast<LRESULT>(shownFont);
            case WM_SETTEXT:
                SetText(Utf8(lParam != 0 ? reinterpret_cast<const wchar_t*>(lParam) : L""));
                return TRUE;
            case WM_GETTEXTLENGTH:
                return static_cast<LRESULT>(text.Size());
            case WM_GETTEXT:
                return TextInto(wParam, lParam);
            case EM_SETSEL: {
                const auto size = static_cast<std::ptrdiff_t>(text.Size());
                const auto from = static_cast<std::ptrdiff_t>(static_cast<int>(wParam));
                const auto to = static_cast<std::ptrdiff_t>(static_cast<int>(lParam));
                const auto anchor =
                    from < 0 ? static_cast<std::ptrdiff_t>(text.Caret()) : std::min(from, size);
                const auto caret = to < 0 ? size : std::min(to, size);
                text.Select(static_cast<std::size_t>(anchor),
                            static_cast<std::size_t>(from < 0 ? anchor : caret));
                Moved(true);
                return 0;
            }
            case EM_GETSEL:
                if (wParam != 0) {
                    *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(text.SelectionStart());
                }
                if (lParam != 0) {
                    *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(text.SelectionEnd());
                }
                // As the edit box: -1 where either end does not fit in 16 bits.
                if (text.SelectionEnd() > 0xFFFF) {
                    return -1;
                }
                return MAKELRESULT(text.SelectionStart(), text.SelectionEnd());
            case WM_SIZE:
                Refresh();
                return 0;
            case WM_WINDOWPOSCHANGED: {
                const LRESULT result = ::DefWindowProcW(hwnd, message, wParam, lParam);
                visible = (::GetWindowLongW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
                return result;
            }
            case WM_SHOWWINDOW:
                // Shown or hidden while its window is hidden, the box is told nothing else.
                if (lParam == 0) {
                    visible = wParam != FALSE;
                }
                break;
            case WM_GETOBJECT:
                if (static_cast<LONG>(lParam) == OBJID_CLIENT) {
                    if (const LRESULT object = ListingObject(hwnd, wParam); object > 0) {
                        return object;
                    }
                }
                break;
            case EM_GETLINECOUNT:
                return static_cast<LRESULT>(text.LineCount());
            case EM_LINEFROMCHAR:
                return static_cast<LRESULT>(
                    text.LineOf(static_cast<INT_PTR>(wParam) < 0 ? text.SelectionStart() : wParam));
            case EM_LINEINDEX: {
                const std::size_t line =
                    static_cast<INT_PTR>(wParam) < 0 ? text.LineOf(text.Caret()) : wParam;
                return line < text.LineCount() ? static_cast<LRESULT>(text.LineStart(line)) : -1;
            }
            case EM_LINELENGTH:
                return static_cast<LRESULT>(LineLengthAt(static_cast<INT_PTR>(wParam)));
            case EM_GETLINE:
                return CopyLine(wParam, lParam);
            case EM_GETFIRSTVISIBLELINE:
                return static_cast<LRESULT>(topLine);
            case EM_POSFROMCHAR: {
                // As the edit box: nothing for an index past the last character.
                if (wParam >= text.Size()) {
                    return -1;
                }
                const POINT at = PointOf(wParam);
                return MAKELRESULT(static_cast<WORD>(static_cast<SHORT>(at.x)),
                                   static_cast<WORD>(static_cast<SHORT>(at.y)));
            }
            case EM_CHARFROMPOS: {
                const Position at = PositionAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
                return MAKELRESULT(static_cast<WORD>(at), static_cast<WORD>(text.LineOf(at)));
            }
            case EM_GETRECT:
                if (lParam != 0) {
                    RECT area = Client();
                    area.left = margin;
                    *reinterpret_cast<RECT*>(lParam) = area;
                }
                return 0;
            case EM_LINESCROLL:
                ScrollTo(static_cast<long long>(topLine) + static_cast<LONG>(lParam),
                         std::max(0, scrollX + static_cast<int>(static_cast<INT_PTR>(wParam)) *
                                                   charWidth));
                return TRUE;
            case EM_SCROLL: {
                const std::size_t before = topLine;
                Scroll(SB_VERT, LOWORD(wParam));
                const auto moved = static_cast<long long>(topLine) - static_cast<long long>(before);
                return MAKELRESULT(static_cast<WORD>(static_cast<SHORT>(moved)), TRUE);
            }
            case EM_SCROLLCARET:
                ScrollToCaret();
                return TRUE;
            case WM_COPY:
                Run(kCopy);
                return 0;
            case WM_CUT:
                Run(kCut);
                return 0;
            case WM_PASTE:
                Run(kPaste);
                return 0;
            case WM_CLEAR:
                if (text.HasSelection()) {
                    Run(kDelete);
                }
                return 0;
            case WM_UNDO:
            case EM_UNDO: {
                const bool could = text.CanUndo();
                Run(kUndo);
                return could ? TRUE : FALSE;
            }
            case EM_CANUNDO:
                return text.CanUndo() ? TRUE : FALSE;
            case EM_EMPTYUNDOBUFFER:
                text.ForgetUndo();
                return 0;
            case EM_REPLACESEL: {
                const auto* with = reinterpret_cast<const char16_t*>(lParam);
                Replace(with != nullptr ? std::u16string_view(with) : std::u16string_view());
                // Asked not to be undoable, it leaves nothing to undo, as in the edit box.
                if (wParam == FALSE) {
                    text.ForgetUndo();
                }
                return 0;
            }
            case WM_ERASEBKGND:
                return TRUE;
            case WM_PAINT:
                Paint();
                return 0;
            case WM_VSCROLL:
                Scroll(SB_VERT, LOWORD(wParam));
                return 0;
            case WM_HSCROLL:
                Scroll(SB_HORZ, LOWORD(wParam));
                return 0;
            case WM_MOUSEWHEEL: {
                UINT lines = 3;
                static_cast<void>(::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0));
                wheel += GET_WHEEL_DELTA_WPARAM(wParam);
                const int notches = wheel / WHEEL_DELTA;
                wheel -= notches * WHEEL_DELTA;
                const long long by = lines == WHEEL_PAGESCROLL
                                         ? static_cast<long long>(LinesInSight())
                                         : static_cast<long long>(lines);
                ScrollTo(static_cast<long long>(topLine) - notches * by, scrollX);
                return 0;
            }
            case WM_LBUTTONDOWN:
                Press(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), (wParam & MK_SHIFT) != 0);
                return 0;
            case WM_LBUTTONDBLCLK:
                static_cast<void>(::SetFocus(hwnd));
                SelectWordAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
                return 0;
            case WM_MOUSEMOVE:
                if (::GetCapture() == hwnd) {
                    DragTo(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
                }
                return 0;
            case WM_LBUTTONUP:
                if (::GetCapture() == hwnd) {
                    static_cast<void>(::ReleaseCapture());
                }
                return 0;
            case WM_CAPTURECHANGED:
                static_cast<void>(::KillTimer(hwnd, kDragTimer));
                return 0;
            case WM_RBUTTONDOWN:
                static_cast<void>(::SetFocus(hwnd));
                return 0;
            case WM_CONTEXTMENU:
                menuKeyPending = false;
                ContextMenu(lParam);
                return 0;
            case WM_KEYDOWN:
                // The menu key's menu, where the system does not make one of the key itself.
                menuKeyPending = wParam == VK_APPS;
                if (Key(wParam)) {
                    return 0;
                }
                break;
            case WM_KEYUP:
                if (wParam == VK_APPS) {
                    const LRESULT result = ::DefWindowProcW(hwnd, message, wParam, lParam);
                    if (std::exchange(menuKeyPending, false)) {
                        ContextMenu(-1);
                    }
                    return result;
                }
                break;
            case WM_SYSKEYDOWN:
                // Shift+F10 opens the box's menu, not the window's menu bar.
                if (wParam == VK_F10 && Held(VK_SHIFT) && !Held(VK_CONTROL) && !Held(VK_MENU)) {
                    ContextMenu(-1);
                    return 0;
                }
                break;
            case WM_CHAR:
                Typed(wParam);
                return 0;
            case WM_SETFOCUS:
                Focused(true);
                return 0;
            case WM_KILLFOCUS:
                Focused(false);
                return 0;
            case WM_RENDERFORMAT:
                if (wParam == CF_UNICODETEXT) {
                    static_cast<void>(Render());
                }
                return 0;
            case WM_RENDERALLFORMATS:
                HandOverCopy();
                return 0;
            case WM_DESTROYCLIPBOARD:
                Forget();
                return 0;
            case WM_TIMER:
                if (wParam == kWithdrawTimer) {
                    Withdraw();
                    return 0;
                }
                if (wParam == kDragTimer) {
                    DragOn();
                    return 0;
                }
                break;
            default:
                break;
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }

    listing::ListingModel text;
    // Where the hidden box showed the text that the model keeps while another is written.
    struct Kept {
        std::size_t topLine;
        int scrollX;
    };
    std::optional<Kept> shown;
    HFONT shownFont = nullptr;
    int lineHeight = 16;
    int ascent = 13;
    int charWidth = 8;
    double textStart = 0;
    int margin = 0;
    std::size_t topLine = 0;
    int scrollX = 0;
    int wheel = 0;
    bool refreshing = false;
    // What each scroll bar was last given.
    std::optional<Bar> verticalBar;
    std::optional<Bar> horizontalBar;
    // Where the view was and which selection showed when the lines were last repainted.
    struct Painted {
        std::size_t topLine;
        int scrollX;
        std::pair<Position, Position> selection;
    };
    Painted painted{0, 0, {0, 0}};
    bool visible = (kListingStyle & WS_VISIBLE) != 0;
    // Where the pointer of a drag was last, in the client area.
    POINT dragPoint{0, 0};
    bool menuKeyPending = false;
    // What assistive technology was last told of the text, the selection and the caret.
    struct Told {
        unsigned long long revision;
        Position anchor;
        Position caret;
    };
    Told told{0, 0, 0};
    POINT toldCaretAt{-1, -1};
    // The part of the text that a copy took and that the clipboard may still ask for, how
    // the view keeps that promise, and that part made already where the text was to change
    // while another program held the clipboard open.
    std::pair<std::size_t, std::size_t> copied{0, 0};
    Promise copy = Promise::None;
    HGLOBAL madeCopy = nullptr;
};

LRESULT CALLBACK ListingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* listing = reinterpret_cast<Listing*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (listing == nullptr) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    try {
        return listing->Handle(message, wParam, lParam);
    } catch (const std::bad_alloc&) {
        // What wanted the memory is left undone; the text stays as it was.
        return 0;
    }
}

Listing& ListingOf(const Control& control) {
    return static_cast<Listing&>(control.native());
}

}  // namespace

}  // namespace win32

RichTextBox::RichTextBox(Window& window, const Place& place, const Font& font)
    : Control(window, place, std::make_unique<win32::Listing>(window.native(), place)) {
    SetFont(font);
}

RichTextBox::~RichTextBox() = default;

void RichTextBox::SetText(std::string_view text) {
    win32::ListingOf(*this).SetText(text);
}

std::string RichTextBox::Text() const {
    return win32::ListingOf(*this).text.Text();
}

void RichTextBox::SetKeyHook(KeyHook hook) {
    win32::InstallKeyHook(native(), std::move(hook));
}

// A paste whose memory cannot be had throws and is left undone (ListingProc), as the kernel
// reports what runs short.
void RichTextBox::SetMemoryRoom(std::function<std::uint64_t()>) {}

// A dump's text takes no memory of the box's own, and other text little.
void RichTextBox::Reserve(std::size_t, std::size_t) {}

void RichTextBox::Clear() {
    win32::ListingOf(*this).Clear();
}

void RichTextBox::Revert() {
    win32::ListingOf(*this).Revert();
}

void RichTextBox::Append(std::string_view text) {
    win32::ListingOf(*this).Append(text);
}

void RichTextBox::DropOpeningBreak() {
    win32::ListingOf(*this).DropOpeningBreak();
}

void RichTextBox::BeginDump(std::string_view hexText, std::uint64_t startAddress,
                            int addressDigits) {
    win32::ListingOf(*this).BeginDump(hexText, startAddress, addressDigits);
}

void RichTextBox::SetDumpWritten(std::size_t bytes) {
    win32::ListingOf(*this).SetDumpWritten(bytes);
}

int RichTextBox::LineCount() const {
    return static_cast<int>(win32::ListingOf(*this).text.LineCount());
}

void RichTextBox::SetTextStart(double twips) {
    win32::ListingOf(*this).textStart = twips / kTwipsPerPixel;
    win32::ListingOf(*this).ApplyTextStart();
}

double RichTextBox::CharWidthTwips() const {
    const win32::Listing& listing = win32::ListingOf(*this);
    return listing.charWidth * 96.0 / listing.window.dpi * kTwipsPerPixel;
}

// The view makes the listing's text from the block and keeps next to nothing of its own; a
// select all, copy and paste served elsewhere takes the block rendered for the clipboard, 7.5 B
// per byte dumped (measured under Wine before, as the resident size). A fifth more.
std::uint64_t RichTextBox::PeakMemoryPerDumpedByte() {
    return 9;
}

}  // namespace toolkit
