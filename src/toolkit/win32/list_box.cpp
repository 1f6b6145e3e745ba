/*
 * Wraps a system list box and keeps no rows of its own: the control stores the strings, and each
 * query or change is a message to it. Text is widened on the way in and turned back to UTF-8 on
 * the way out.
 */
#include "list_box.h"

#include "win32/native.h"

namespace toolkit {

// Rows stay in the order they were appended: no LBS_SORT.
ListBox::ListBox(Window& window, const Place& place, const Font& font)
    : Control(window, place,
              std::make_unique<NativeControl>(
                  window.native(), place, L"LISTBOX",
                  WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_HASSTRINGS,
                  WS_EX_CLIENTEDGE, L"")) {
    SetFont(font);
}

void ListBox::Clear() {
    ::SendMessageW(native().hwnd, LB_RESETCONTENT, 0, 0);
}

void ListBox::Append(std::string_view row) {
    const std::wstring text = win32::Wide(row);
    ::SendMessageW(native().hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

int ListBox::Count() const {
    return static_cast<int>(::SendMessageW(native().hwnd, LB_GETCOUNT, 0, 0));
}

int ListBox::SelectedIndex() const {
    const auto selected = ::SendMessageW(native().hwnd, LB_GETCURSEL, 0, 0);
    // The control answers LB_ERR while no row is selected.
    return selected == LB_ERR ? -1 : static_cast<int>(selected);
}

// An index the control does not know gives an empty string, the same as a row with no text.
std::string ListBox::RowText(int index) const {
    const HWND list = native().hwnd;
    const auto length = ::SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR) {
        return {};
    }
    // The length leaves out the terminator that LB_GETTEXT writes too: "abc" needs 4 places and is
    // cut back to 3 below.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const auto copied = ::SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index),
                                       reinterpret_cast<LPARAM>(text.data()));
    text.resize(copied == LB_ERR ? 0 : static_cast<std::size_t>(copied));
    return win32::Utf8(text);
}

}  // namespace toolkit
