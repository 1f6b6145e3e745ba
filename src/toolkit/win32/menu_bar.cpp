/*
 * Builds a window's menu bar and ties its items to handlers. AddMenu appends a popup and remembers
 * it, and later items go into that popup, so a menu must be added before its items. Each item
 * takes an id from the window's counter; the handler is stored under it in the window's
 * menuCommands, and MenuItem uses the same id to read and set its state. The destructor takes back
 * what the bar left in the window, so the window must outlive it.
 */
#include "menu_bar.h"

#include <windows.h>

#include <cwctype>
#include <string>

#include "win32/native.h"

namespace toolkit {

struct NativeMenuBar {
    HMENU bar;
    // The popup that new items join; null until the first AddMenu.
    HMENU last = nullptr;
};

struct NativeMenuItem {
    // Lookup by command id searches the popups as well, so the bar's handle is enough to reach an
    // item.
    HMENU bar;
    UINT id;
};

namespace win32 {

// Compares the letter after the ampersand with the typed one, both in upper case: "&File" answers
// to f and F. A window without a menu bar gives a count of 0 and so false.
bool IsMenuAccessKey(HWND window, wchar_t character) {
    const HMENU bar = ::GetMenu(window);
    const int count = bar != nullptr ? ::GetMenuItemCount(bar) : 0;
    const auto wanted = std::towupper(character);
    for (int at = 0; at < count; ++at) {
        wchar_t caption[128] = {};
        const int length =
            ::GetMenuStringW(bar, static_cast<UINT>(at), caption, 128, MF_BYPOSITION);
        const std::wstring_view text(caption, static_cast<std::size_t>(std::max(length, 0)));
        const std::size_t mark = text.find(L'&');
        // An ampersand at the very end has no letter after it and marks nothing.
        if (mark != std::wstring_view::npos && mark + 1 < text.size() &&
            std::towupper(text[mark + 1]) == wanted) {
            return true;
        }
    }
    return false;
}

}  // namespace win32

MenuItem::MenuItem(std::unique_ptr<NativeMenuItem> native, std::string_view caption, bool checkItem)
    : native_(std::move(native)), caption_(caption), checkItem_(checkItem) {}

MenuItem::~MenuItem() = default;

void MenuItem::SetEnabled(bool enabled) {
    static_cast<void>(::EnableMenuItem(native_->bar, native_->id,
                                       MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED)));
}

bool MenuItem::IsEnabled() const {
    const UINT state = ::GetMenuState(native_->bar, native_->id, MF_BYCOMMAND);
    // An item that is not found gives -1, which has all bits set and must be told apart before
    // single flags are tested.
    return state != static_cast<UINT>(-1) && (state & (MF_GRAYED | MF_DISABLED)) == 0;
}

void MenuItem::SetChecked(bool checked) {
    static_cast<void>(::CheckMenuItem(native_->bar, native_->id,
                                      MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED)));
}

bool MenuItem::IsChecked() const {
    const UINT state = ::GetMenuState(native_->bar, native_->id, MF_BYCOMMAND);
    // Without the first test, a missing item would count as checked.
    return state != static_cast<UINT>(-1) && (state & MF_CHECKED) != 0;
}

MenuBar::MenuBar(Window& window)
    : window_(window), native_(std::make_unique<NativeMenuBar>(NativeMenuBar{::CreateMenu()})) {
    NativeWindow& native = window_.native();
    static_cast<void>(::SetMenu(native.hwnd, native_->bar));
    window_.menuBar_ = this;
    // The bar stands outside the client area, which keeps its size.
    native.Resize();
}

// The handlers go first, as they may refer to items that die with this object. The menu is
// detached before it is destroyed, because the window would otherwise keep a dead handle;
// destroying the bar destroys its popups too.
MenuBar::~MenuBar() {
    NativeWindow& native = window_.native();
    for (const auto& item : items_) {
        native.menuCommands.erase(item->native().id);
    }
    native.menuOpening = nullptr;
    static_cast<void>(::SetMenu(native.hwnd, nullptr));
    static_cast<void>(::DestroyMenu(native_->bar));
    window_.menuBar_ = nullptr;
}

void MenuBar::OnMenuOpening(std::function<void()> handler) {
    opening_ = std::move(handler);
    // Reads `opening_` at each opening. It holds `this`, so the destructor has to clear it.
    window_.native().menuOpening = [this] {
        if (opening_) {
            opening_();
        }
    };
}

void MenuBar::AddMenu(std::string_view caption) {
    native_->last = ::CreatePopupMenu();
    static_cast<void>(::AppendMenuW(native_->bar, MF_POPUP | MF_STRING,
                                    reinterpret_cast<UINT_PTR>(native_->last),
                                    win32::Wide(caption).c_str()));
    NativeWindow& native = window_.native();
    // Windows does not redraw a changed bar by itself, and a longer bar may wrap onto a second row
    // and take height from the client area, hence the resize.
    static_cast<void>(::DrawMenuBar(native.hwnd));
    native.Resize();
}

MenuItem& MenuBar::AddItem(std::string_view caption, std::function<void()> handler) {
    NativeWindow& native = window_.native();
    // Ids come from the window's own counter, so they do not clash with others taken from it.
    const auto id = static_cast<UINT>(native.nextId++);
    static_cast<void>(::AppendMenuW(native_->last, MF_STRING, id, win32::Wide(caption).c_str()));
    native.menuCommands.emplace(id, std::move(handler));
    return *items_.emplace_back(std::make_unique<MenuItem>(
        std::make_unique<NativeMenuItem>(NativeMenuItem{native_->bar, id}), caption, false));
}

MenuItem& MenuBar::AddCheckItem(std::string_view caption,
                                std::function<void(bool checked)> handler) {
    NativeWindow& native = window_.native();
    const auto id = static_cast<UINT>(native.nextId++);
    static_cast<void>(::AppendMenuW(native_->last, MF_STRING, id, win32::Wide(caption).c_str()));
    // The item is made before its handler, which keeps a reference to it. Each item has its own
    // allocation, so that reference stays valid when `items_` grows.
    MenuItem& item = *items_.emplace_back(std::make_unique<MenuItem>(
        std::make_unique<NativeMenuItem>(NativeMenuItem{native_->bar, id}), caption, true));
    // Windows leaves the check to the program; it turns over as on the other back ends.
    native.menuCommands.emplace(id, [&item, handler = std::move(handler)] {
        // The mark is turned before the handler runs, so an unchecked item passes true. SetChecked
        // called from elsewhere runs no handler.
        item.SetChecked(!item.IsChecked());
        handler(item.IsChecked());
    });
    return item;
}

}  // namespace toolkit
