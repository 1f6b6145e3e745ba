/*
 * Shows a table in a report-style list view whose cell texts stay in this program. SetRows stores
 * the texts and tells the control only how many rows there are; the control then asks for the text
 * of a cell through Notified. Enter and double-click travel the other way: ListProc posts a
 * message with the row to the top-level window, and RowActivated is where the handler finally
 * runs. The stored rows and the control's item count must agree, so both change together in
 * SetRows.
 */
#include "list_view.h"

#include <windows.h>

#include <commctrl.h>

#include "twips.h"
#include "win32/native.h"
#include "win32/subclass.h"

namespace toolkit {

namespace {

// The rows live here and the control asks for the texts it shows (LVS_OWNERDATA), so that
// thousands of rows are listed at once.
struct NativeListView final : NativeControl {
    NativeListView(NativeWindow& window, const Place& place, std::vector<ListView::Column> columns)
        : NativeControl(window, place, WC_LISTVIEWW,
                        WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL |
                            LVS_SHOWSELALWAYS,
                        WS_EX_CLIENTEDGE, L""),
          columns(std::move(columns)) {}

    // Widths are scaled from the twips kept in `columns`, not from the present pixels, so repeated
    // changes of DPI add up no rounding errors.
    void ApplyDpi() override {
        NativeControl::ApplyDpi();
        for (std::size_t at = 0; at < columns.size(); ++at) {
            ::SendMessageW(hwnd, LVM_SETCOLUMNWIDTH, at,
                           win32::ScaledPixels(columns[at].widthTwips, window.dpi));
        }
    }

    // Answers the control's request for a cell and returns true; any other notification is left
    // alone with false.
    bool Notified(const NMHDR& header, LRESULT& result) override {
        if (header.code != LVN_GETDISPINFOW) {
            return false;
        }
        LVITEMW& item = reinterpret_cast<NMLVDISPINFOW&>(const_cast<NMHDR&>(header)).item;
        const auto row = static_cast<std::size_t>(item.iItem);
        const auto column = static_cast<std::size_t>(item.iSubItem);
        // A negative index turns into a huge unsigned one and fails these tests, as does a cell
        // missing from a short row; the item is then left as it came. The pointer handed over goes
        // straight into `rows`, without a copy, so it holds only until the rows are next replaced.
        if ((item.mask & LVIF_TEXT) != 0 && row < rows.size() && column < rows[row].size()) {
            item.pszText = const_cast<wchar_t*>(rows[row][column].c_str());
        }
        result = 0;
        return true;
    }

    void RowActivated(int row) override {
        // The row was posted earlier, and SetRows may have shortened the list since, so its range
        // is checked here again.
        if (activate && row >= 0 && row < static_cast<int>(rows.size())) {
            // The copy keeps the function alive while it runs, even if it calls OnActivate and so
            // replaces the stored one.
            const auto handler = activate;
            handler(row);
        }
    }

    std::vector<ListView::Column> columns;
    // Texts by row, then column, already in UTF-16, as the control draws them from here.
    std::vector<std::vector<std::wstring>> rows;
    std::function<void(int)> activate;
};

// The cast holds because ListView's constructor makes its native control through MakeList alone.
NativeListView& Native(const Control& control) {
    return static_cast<NativeListView&>(control.native());
}

// Starting from -1 makes the search take in row 0. The list is single-selection, so the first hit
// is the only one; with none the answer is -1.
[[nodiscard]] int Selected(HWND list) {
    return static_cast<int>(
        ::SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// Posting lets the key or mouse message finish before the handler runs, which may well open a
// window or refill the list. The list's handle goes along to tell which list it was; -1, for no
// row, posts nothing.
void PostActivated(HWND list, int row) {
    if (row >= 0) {
        static_cast<void>(::PostMessageW(::GetAncestor(list, GA_ROOT), win32::kRowActivated,
                                         reinterpret_cast<WPARAM>(list), row));
    }
}

// Enter activates the selected row, which the dialog manager would take for its default
// button; a double-click the row under it. What the row starts runs once the input is handled.
LRESULT ListProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR) {
    switch (message) {
        case WM_GETDLGCODE: {
            const LRESULT code = ::DefSubclassProc(hwnd, message, wParam, lParam);
            const auto* pending = reinterpret_cast<const MSG*>(lParam);
            const bool enter = pending != nullptr && pending->message == WM_KEYDOWN &&
                               pending->wParam == VK_RETURN;
            // Only this Enter is claimed; for other keys the list's own answer stands, so Tab can
            // still move the focus.
            return enter ? code | DLGC_WANTMESSAGE : code;
        }
        case WM_KEYDOWN:
            if (wParam == VK_RETURN) {
                PostActivated(hwnd, Selected(hwnd));
                return 0;
            }
            break;
        case WM_LBUTTONDBLCLK: {
            // The list handles the click first, so its selection is up to date before the row is
            // posted.
            const LRESULT handled = ::DefSubclassProc(hwnd, message, wParam, lParam);
            LVHITTESTINFO hit{};
            // The coordinates are signed 16-bit values: 0xFFFF means -1, not 65535.
            hit.pt = POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            const auto row = static_cast<int>(
                ::SendMessageW(hwnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
            // A double-click on the empty space below the rows activates nothing.
            if ((hit.flags & LVHT_ONITEM) != 0) {
                PostActivated(hwnd, row);
            }
            return handled;
        }
        default:
            break;
    }
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

// The list view class has to be registered before the NativeListView constructor creates a window
// of it, which is why both steps sit in one function that the initializer list can call.
[[nodiscard]] std::unique_ptr<NativeListView> MakeList(Window& window, const Place& place,
                                                       std::vector<ListView::Column> columns) {
    INITCOMMONCONTROLSEX classes{};
    classes.dwSize = sizeof(classes);
    classes.dwICC = ICC_LISTVIEW_CLASSES;
    static_cast<void>(::InitCommonControlsEx(&classes));
    return std::make_unique<NativeListView>(window.native(), place, std::move(columns));
}

}  // namespace

ListView::ListView(Window& window, const Place& place, std::vector<Column> columns,
                   const Font& font)
    : Control(window, place, MakeList(window, place, std::move(columns))) {
    NativeListView& list = Native(*this);
    ::SendMessageW(list.hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE,
                   LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER,
                   LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    for (std::size_t at = 0; at < list.columns.size(); ++at) {
        std::wstring heading = win32::Wide(list.columns[at].heading);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
        // The first column stands at the left whatever it asks.
        column.fmt = list.columns[at].alignRight && at > 0 ? LVCFMT_RIGHT : LVCFMT_LEFT;
        column.cx = win32::ScaledPixels(list.columns[at].widthTwips, list.window.dpi);
        // The API wants a writable pointer, so the heading is held in a local string that outlives
        // the message.
        column.pszText = heading.data();
        column.iSubItem = static_cast<int>(at);
        ::SendMessageW(list.hwnd, LVM_INSERTCOLUMNW, at, reinterpret_cast<LPARAM>(&column));
    }
    win32::InstallSubclass<ListProc>(list.hwnd, win32::SubclassId::List);
    SetFont(font);
}

// Replaces the whole contents, drops the selection and repaints. The new texts are in place before
// the count is sent, so a request for a cell during that message already finds them.
void ListView::SetRows(const std::vector<Row>& rows) {
    NativeListView& list = Native(*this);
    list.rows.clear();
    list.rows.reserve(rows.size());
    for (const Row& row : rows) {
        std::vector<std::wstring>& texts = list.rows.emplace_back();
        texts.reserve(row.size());
        for (const std::string& text : row) {
            texts.push_back(win32::Wide(text));
        }
    }
    // A state of zero under this mask clears both flags, and index -1 applies it to each row.
    // Otherwise the selection, which the control keeps by index, would pass to whatever row now
    // stands there.
    LVITEMW cleared{};
    cleared.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(list.hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(-1),
                   reinterpret_cast<LPARAM>(&cleared));
    ::SendMessageW(list.hwnd, LVM_SETITEMCOUNT, list.rows.size(), 0);
    // With an unchanged count the control has no other sign that the texts differ.
    static_cast<void>(::InvalidateRect(list.hwnd, nullptr, TRUE));
}

int ListView::Count() const {
    return static_cast<int>(::SendMessageW(native().hwnd, LVM_GETITEMCOUNT, 0, 0));
}

// Reads through the control, which in turn asks Notified for the text. A row out of range gives an
// empty string.
std::string ListView::CellText(int row, int column) const {
    if (row < 0 || row >= Count()) {
        return {};
    }
    wchar_t text[512] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    // The size counts the terminator, so a cell longer than 511 UTF-16 units comes back cut.
    item.cchTextMax = 512;
    const auto length = ::SendMessageW(native().hwnd, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                                       reinterpret_cast<LPARAM>(&item));
    return win32::Utf8(std::wstring_view(text, static_cast<std::size_t>(length)));
}

int ListView::SelectedIndex() const {
    return Selected(native().hwnd);
}

// Focus moves with the selection, so that the arrow keys go on from this row; the list then
// scrolls until the row is wholly in sight.
void ListView::Select(int row) {
    const HWND list = native().hwnd;
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    state.state = LVIS_SELECTED | LVIS_FOCUSED;
    ::SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&state));
    ::SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
}

// Index 0 is a real top row, so an empty list is told apart by -1.
int ListView::TopRow() const {
    return Count() > 0 ? static_cast<int>(::SendMessageW(native().hwnd, LVM_GETTOPINDEX, 0, 0))
                       : -1;
}

// Scrolls by the distance in rows times the height of one: from top row 10 to row 25 at 18 pixels
// each, that is 270 pixels down. A lower row gives a negative distance and scrolls up. Near the
// end of the list the row may stop short of the top, as the control does not scroll past its last
// page.
void ListView::ScrollToTop(int row) {
    const HWND list = native().hwnd;
    RECT first{};
    // The message reads from `left` which rectangle is wanted, then overwrites it with the result.
    first.left = LVIR_BOUNDS;
    if (row < 0 || row >= Count() ||
        ::SendMessageW(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first)) == FALSE) {
        return;
    }
    // A report view scrolls by whole rows, however many pixels it is asked for.
    ::SendMessageW(list, LVM_SCROLL, 0, (row - TopRow()) * (first.bottom - first.top));
}

void ListView::OnActivate(std::function<void(int row)> handler) {
    Native(*this).activate = std::move(handler);
}

}  // namespace toolkit
