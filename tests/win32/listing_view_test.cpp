// The Win32 listing view's own behaviours, which the system's edit box used to give: caret and
// selection by mouse and keys, the clipboard, scrolling, and its text for screen readers.

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>
#include <oleacc.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver.h"
#include "driver_win32.h"
#include "failing_allocations.h"
#include "failing_global_alloc.h"
#include "fixture_process.h"
#include "frm_process_view.h"
#include "program.h"
#include "rich_text_box.h"
#include "view_test_support.h"
#include "win32/native.h"
#include "window.h"

namespace {

using testsupport::Modifiers;
using toolkit::win32::HwndOf;

// The size is in points: at 96 DPI it makes 14.25 * 96 / 72 = 19 pixels. The fixed pitch is what
// lets ShownBox::At turn a column into pixels by multiplying.
constexpr toolkit::Font kFont{"ＭＳ ゴシック", 14.25, toolkit::Pitch::Fixed};
constexpr Modifiers kCtrl{.ctrl = true};
constexpr Modifiers kShift{.shift = true};

// A window filled by one listing box, shown, active and with the focus, so that keys and clicks
// reach the box as soon as the constructor returns. A case that builds its own starts with a fresh
// caret, selection and undo record.
struct ShownBox {
    explicit ShownBox(std::string_view text) {
        // The hook turns a typed character into the one to insert, with 0 for none: "f" becomes
        // "F", Backspace passes, "x" and Enter are swallowed. Pasted text does not go through it,
        // as the "x-1" pastes below show.
        box.SetKeyHook([](int code) {
            return std::isxdigit(code) != 0      ? std::toupper(code)
                   : code == toolkit::kBackspace ? code
                                                 : 0;
        });
        box.SetText(text);
        window.Show();
        testsupport::Activate(window);
        box.Focus();
        testsupport::ProcessEvents();
    }
    [[nodiscard]] HWND hwnd() const { return HwndOf(box); }
    // The middle of the left half of a character cell, so that the nearest edge is its left;
    // with `rightHalf`, of its right half.
    [[nodiscard]] POINT At(int line, int column, bool rightHalf = false) const {
        const HDC dc = ::GetDC(hwnd());
        const HGDIOBJ previous =
            ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(hwnd(), WM_GETFONT, 0, 0)));
        TEXTMETRICW metrics{};
        static_cast<void>(::GetTextMetricsW(dc, &metrics));
        SIZE digit{};
        static_cast<void>(::GetTextExtentPoint32W(dc, L"0", 1, &digit));
        static_cast<void>(::SelectObject(dc, previous));
        static_cast<void>(::ReleaseDC(hwnd(), dc));
        return POINT{column * digit.cx + digit.cx * (rightHalf ? 3 : 1) / 4,
                     line * metrics.tmHeight + metrics.tmHeight / 2};
    }
    [[nodiscard]] int TopLine() const { return ::GetScrollPos(hwnd(), SB_VERT); }
    [[nodiscard]] bool HasBar(LONG bar) const {
        return (::GetWindowLongW(hwnd(), GWL_STYLE) & bar) != 0;
    }

    // The window is declared first: the box is made on it, and members are destroyed in reverse
    // order, so the box is gone before its window.
    toolkit::Window window{"listing", 6000, 4500};
    toolkit::RichTextBox box{window, {"box", 0, 0, 6000, 4500, 0}, kFont};
};

void PressKeys(const std::vector<std::pair<UINT, Modifiers>>& keys) {
    for (const auto& [key, held] : keys) {
        testsupport::PressVirtualKey(key, held);
    }
}

// What Ctrl+C puts on the clipboard.
[[nodiscard]] std::string CopiedWithKeys() {
    // Emptied first, so that a Ctrl+C with nothing selected reads back as "" and not as the text
    // of an earlier copy.
    testsupport::SetClipboard("");
    testsupport::Press({testsupport::Key::Letter, kCtrl, "c"});
    return testsupport::ClipboardText();
}

// Columns 0 to 7 hold the address and columns 10, 13 and 16 start the bytes; the spaces between
// hold no ink. A line has 18 characters and its break 2, so line n, column c is character 20 * n +
// c.
constexpr const char* kListing = "00400000  4D 5A 90\r\n00400010  01 02 03\r\n00400020  AA BB CC";

// A listing longer than a copy made at once: the clipboard asks for it when a paste needs it.
[[nodiscard]] std::string LongListing(int lines) {
    // A line is 8 digits, 2 spaces and 16 times a byte with a space, 58 characters, and its break
    // makes 60. LongListing(20000) thus has 20000 * 60 - 2 = 1,199,998 characters, the last line
    // having no break.
    std::string listing;
    for (int line = 0; line < lines; ++line) {
        listing += (line == 0 ? "" : "\r\n") + std::to_string(10000000 + line) +
                   "  00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF ";
    }
    return listing;
}

// The mouse moved over the box with no button held.
void MoveOver(ShownBox& shown, POINT to) {
    static_cast<void>(::PostMessageW(shown.hwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(to.x, to.y)));
    testsupport::ProcessEvents();
}

// Another program holding the clipboard open: a thread of its own opens it and lets go when
// this goes, or after `milliseconds`.
class HeldClipboard {
public:
    // With the default the clipboard stays held until the destructor. The limit is for a process
    // that ends before the destructor can run, where the thread has to let go by itself.
    explicit HeldClipboard(DWORD milliseconds = INFINITE)
        : milliseconds_(milliseconds),
          opened_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          release_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          thread_(::CreateThread(nullptr, 0, Hold, this, 0, nullptr)) {
        // The thread sets the event whether or not it got the clipboard. open_ is read only once
        // the wait has succeeded, so the two threads do not race for it.
        const bool waited = ::WaitForSingleObject(opened_, 5000) == WAIT_OBJECT_0;
        EXPECT_TRUE(waited && open_) << "the clipboard could not be held open";
    }
    // Waits for the thread after telling it to let go, so the clipboard is free again when the
    // destructor returns; tests read it right after the holder's scope. The handles go last, since
    // the thread waits on one of them.
    ~HeldClipboard() {
        static_cast<void>(::SetEvent(release_));
        static_cast<void>(::WaitForSingleObject(thread_, 5000));
        static_cast<void>(::CloseHandle(thread_));
        static_cast<void>(::CloseHandle(release_));
        static_cast<void>(::CloseHandle(opened_));
    }
    HeldClipboard(const HeldClipboard&) = delete;
    HeldClipboard& operator=(const HeldClipboard&) = delete;

private:
    // Opens and closes the clipboard in one thread, as Windows asks. Where opening fails, it sets
    // the event all the same and ends, so the constructor learns of it without waiting out its
    // five seconds.
    static DWORD WINAPI Hold(void* self) {
        auto& held = *static_cast<HeldClipboard*>(self);
        held.open_ = ::OpenClipboard(nullptr) != FALSE;
        static_cast<void>(::SetEvent(held.opened_));
        if (held.open_) {
            static_cast<void>(::WaitForSingleObject(held.release_, held.milliseconds_));
            static_cast<void>(::CloseClipboard());
        }
        return 0;
    }

    // Members are initialised in the order declared here. The thread comes last because it uses
    // the limit, both events and open_ as soon as it runs.
    DWORD milliseconds_;
    bool open_ = false;
    HANDLE opened_;
    HANDLE release_;
    HANDLE thread_;
};

// Leaves the clipboard with no format at all, so a paste finds no text to take. The ASSERT returns
// from this function alone: the calling test goes on, with the failure recorded.
void EmptyTheClipboard() {
    ASSERT_TRUE(::OpenClipboard(nullptr));
    EXPECT_TRUE(::EmptyClipboard());
    EXPECT_TRUE(::CloseClipboard());
}

// Called for one window after another until it returns FALSE. "#32768" is the class name of
// Windows' own popup menus; a longer name is cut to 15 characters by the buffer and cannot match.
BOOL CALLBACK NoteMenu(HWND hwnd, LPARAM found) {
    wchar_t name[16] = {};
    static_cast<void>(::GetClassNameW(hwnd, name, 16));
    if (std::wstring_view(name) == L"#32768" && ::IsWindowVisible(hwnd)) {
        *reinterpret_cast<HWND*>(found) = hwnd;
        return FALSE;
    }
    return TRUE;
}

// The thread's popup menu on screen, or nullptr.
[[nodiscard]] HWND ShownMenu() {
    HWND found = nullptr;
    static_cast<void>(
        ::EnumThreadWindows(::GetCurrentThreadId(), NoteMenu, reinterpret_cast<LPARAM>(&found)));
    return found;
}

// What ChooseFromMenu shares with the timed steps of ChooseWhenShown. It is held by shared_ptr
// because the last timer, set for three seconds after the choice, may run when ChooseFromMenu has
// long returned.
struct MenuChoice {
    std::wstring label;
    HWND box;
    int polls = 0;
    bool shown = false;
    bool done = false;  // the right click has been handled, menu and all
};

// Once the menu is up: down the items to the one that reads the label, and Enter on it.
void ChooseWhenShown(const std::shared_ptr<MenuChoice>& choice) {
    if (choice->done) {
        return;
    }
    const HWND menu = ShownMenu();
    if (menu == nullptr) {
        // Up to 100 looks 20 ms apart, about two seconds. After that the polling stops without a
        // word and `shown` stays false, which ChooseFromMenu reports.
        if (++choice->polls < 100) {
            testsupport::Later(20, [choice] { ChooseWhenShown(choice); });
        }
        return;
    }
    choice->shown = true;
    const auto items = reinterpret_cast<HMENU>(::SendMessageW(menu, MN_GETHMENU, 0, 0));
    // Down goes from item to item, past separators: to the one chosen takes a press for each
    // item up to it.
    int presses = 0;
    bool found = false;
    for (int item = 0; item < ::GetMenuItemCount(items) && !found; ++item) {
        wchar_t label[64] = {};
        const auto position = static_cast<UINT>(item);
        static_cast<void>(::GetMenuStringW(items, position, label, 64, MF_BYPOSITION));
        // A separator adds no press: for an item, a separator and an item the count goes 1, 1, 2,
        // and the last is reached with two presses of Down.
        presses += (::GetMenuState(items, position, MF_BYPOSITION) & MF_SEPARATOR) != 0 ? 0 : 1;
        found = choice->label == label;
    }
    if (!found) {
        ADD_FAILURE() << "the menu has no such item";
        // Without this the menu's own message loop would go on, and the right click in
        // ChooseFromMenu would not come to an end.
        static_cast<void>(::EndMenu());
        return;
    }
    // The keys are addressed to the box, not to the menu: while a menu is up, its loop takes the
    // thread's keyboard messages from the queue, whichever window they are for. Posting puts them
    // there; sending would pass the queue by.
    for (int press = 0; press < presses; ++press) {
        static_cast<void>(::PostMessageW(choice->box, WM_KEYDOWN, VK_DOWN, 0));
    }
    static_cast<void>(::PostMessageW(choice->box, WM_KEYDOWN, VK_RETURN, 0));
    // A menu still up a while later did not take the choice.
    testsupport::Later(3000, [choice] {
        // Once the choice was taken `done` is set, and a menu that a later test may have up by now
        // is left alone.
        if (!choice->done && ShownMenu() != nullptr) {
            ADD_FAILURE() << "the menu is still up after its item was chosen";
            static_cast<void>(::EndMenu());
        }
    });
}

// A right click in the box, and the item of its context menu that reads `label` chosen.
void ChooseFromMenu(ShownBox& shown, const wchar_t* label) {
    const auto choice = std::make_shared<MenuChoice>(MenuChoice{label, shown.hwnd()});
    // Set before the click is posted: handling the click runs the menu's own loop, which returns
    // when the menu is closed, so the choice has to come from a timer.
    testsupport::Later(20, [choice] { ChooseWhenShown(choice); });
    // The point is on the first line, while the selections that callers make before this stand on
    // later lines. Their expected texts hold only if a right click leaves the selection as it is.
    const POINT at = shown.At(0, 2);
    static_cast<void>(
        ::PostMessageW(shown.hwnd(), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(at.x, at.y)));
    static_cast<void>(::PostMessageW(shown.hwnd(), WM_RBUTTONUP, 0, MAKELPARAM(at.x, at.y)));
    testsupport::ProcessEvents();
    choice->done = true;
    EXPECT_TRUE(choice->shown) << "no context menu came up";
}

TEST(ListingView, TheMouseSetsTheCaretAndSelects) {
    struct Case {
        const char* what;
        std::function<void(ShownBox&)> mouse;
        std::string copied;
    };
    const Case cases[] = {
        {"shift+click extends from a click",
         [](ShownBox& shown) {
             testsupport::ClickAt(shown.box, shown.At(0, 10));
             testsupport::ClickAt(shown.box, shown.At(1, 12), kShift);
         },
         "4D 5A 90\r\n00400010  01"},
        {"a drag selects",
         [](ShownBox& shown) { testsupport::Drag(shown.box, shown.At(0, 10), shown.At(0, 15)); },
         "4D 5A"},
        {"a drag upwards selects",
         [](ShownBox& shown) { testsupport::Drag(shown.box, shown.At(2, 13), shown.At(1, 10)); },
         "01 02 03\r\n00400020  AA "},
        {"a double-click selects an address",
         [](ShownBox& shown) { testsupport::ClickAt(shown.box, shown.At(2, 3), {}, true); },
         "00400020"},
        {"a double-click selects a byte",
         [](ShownBox& shown) { testsupport::ClickAt(shown.box, shown.At(1, 17), {}, true); }, "03"},
        {"a click past the end of a line",
         [](ShownBox& shown) {
             testsupport::ClickAt(shown.box, shown.At(0, 40));
             testsupport::ClickAt(shown.box, shown.At(1, 8), kShift);
         },
         "\r\n00400010"},
        {"a click takes the nearer edge of a character",
         [](ShownBox& shown) {
             // The right half of column 9 is nearer to edge 10, and that of column 11 to edge 12,
             // so characters 10 and 11 are taken. With the left edges the copy would be " 4".
             testsupport::ClickAt(shown.box, shown.At(0, 9, true));
             testsupport::ClickAt(shown.box, shown.At(0, 11, true), kShift);
         },
         "4D"},
        {"a move with no button held selects nothing",
         [](ShownBox& shown) {
             testsupport::ClickAt(shown.box, shown.At(0, 10));
             MoveOver(shown, shown.At(1, 12));
         },
         ""},
        {"a click after a character deleted inside a line above",
         [](ShownBox& shown) {
             testsupport::ClickAt(shown.box, shown.At(0, 12));
             testsupport::Press(testsupport::Key::Backspace);
             testsupport::ClickAt(shown.box, shown.At(1, 10));
             testsupport::ClickAt(shown.box, shown.At(1, 12), kShift);
         },
         "01"},
        {"a click after a character typed inside a line above",
         [](ShownBox& shown) {
             testsupport::ClickAt(shown.box, shown.At(0, 12));
             testsupport::Type("e");
             testsupport::ClickAt(shown.box, shown.At(1, 10));
             testsupport::ClickAt(shown.box, shown.At(1, 12), kShift);
         },
         "01"},
    };
    for (const Case& c : cases) {
        ShownBox shown(kListing);
        c.mouse(shown);
        EXPECT_EQ(CopiedWithKeys(), c.copied) << c.what;
    }
}

TEST(ListingView, KeysMoveTheCaretAndSelectAndATypedDigitGoesThere) {
    const std::pair<UINT, Modifiers> home{VK_HOME, kCtrl};
    struct Case {
        const char* what;
        std::vector<std::pair<UINT, Modifiers>> keys;
        std::string typed;
        std::string after;
    };
    const Case cases[] = {
        {"right twice", {home, {VK_RIGHT, {}}, {VK_RIGHT, {}}}, "f", "01F23\r\n4567\r\n89AB"},
        {"left at the start", {home, {VK_LEFT, {}}}, "f", "F0123\r\n4567\r\n89AB"},
        {"down and end", {home, {VK_DOWN, {}}, {VK_END, {}}}, "f", "0123\r\n4567F\r\n89AB"},
        {"end of the text", {home, {VK_END, kCtrl}}, "f", "0123\r\n4567\r\n89ABF"},
        {"home of a line", {{VK_END, kCtrl}, {VK_HOME, {}}}, "f", "0123\r\n4567\r\nF89AB"},
        {"page down", {home, {VK_RIGHT, {}}, {VK_NEXT, {}}}, "f", "0123\r\n4567\r\n8F9AB"},
        {"page up", {{VK_END, kCtrl}, {VK_PRIOR, {}}}, "f", "0123F\r\n4567\r\n89AB"},
        {"up over a line",
         {{VK_END, kCtrl}, {VK_LEFT, {}}, {VK_UP, {}}},
         "f",
         "0123\r\n456F7\r\n89AB"},
        {"a word to the right", {home, {VK_RIGHT, kCtrl}}, "f", "0123\r\nF4567\r\n89AB"},
        {"shift+right selects",
         {home, {VK_RIGHT, kShift}, {VK_RIGHT, kShift}},
         "f",
         "F23\r\n4567\r\n89AB"},
        {"shift+down selects a line", {home, {VK_DOWN, kShift}}, "\b", "4567\r\n89AB"},
        {"shift+ctrl+end selects to the end",
         {{VK_RIGHT, {}}, {VK_END, {.shift = true, .ctrl = true}}},
         "\b",
         "0"},
        {"delete", {home, {VK_DELETE, {}}}, "", "123\r\n4567\r\n89AB"},
        {"backspace over a break", {home, {VK_DOWN, {}}}, "\b", "01234567\r\n89AB"},
        {"ctrl+backspace deletes as backspace",
         {home, {VK_RIGHT, {}}, {VK_RIGHT, {}}, {VK_BACK, kCtrl}},
         "",
         "023\r\n4567\r\n89AB"},
        {"escape does nothing", {home, {VK_ESCAPE, {}}}, "", "0123\r\n4567\r\n89AB"},
        {"enter is swallowed by the hook", {home, {VK_RETURN, {}}}, "", "0123\r\n4567\r\n89AB"},
        {"other characters are swallowed", {home}, "xyz -", "0123\r\n4567\r\n89AB"},
    };
    for (const Case& c : cases) {
        ShownBox shown("0123\r\n4567\r\n89AB");
        PressKeys(c.keys);
        // "\b" stands for the Backspace key, pressed as a key; other characters are typed one at a
        // time. An empty string leaves the text as the keys alone made it.
        for (const char typed : c.typed) {
            if (typed == '\b') {
                testsupport::Press(testsupport::Key::Backspace);
            } else {
                testsupport::Type(std::string(1, typed));
            }
        }
        EXPECT_EQ(shown.box.Text(), c.after) << c.what;
        EXPECT_TRUE(shown.box.HasFocus()) << c.what;
    }
}

TEST(ListingView, CopyCutPasteAndSelectAllThroughTheirKeys) {
    const std::string text = "0123\r\n4567";
    struct Case {
        const char* what;
        std::vector<std::pair<UINT, Modifiers>> keys;
        std::string after;
        std::string clipboard;
    };
    const Case cases[] = {
        {"ctrl+a, ctrl+c", {{'A', kCtrl}, {'C', kCtrl}}, text, text},
        {"ctrl+a, ctrl+insert", {{'A', kCtrl}, {VK_INSERT, kCtrl}}, text, text},
        {"ctrl+x", {{VK_HOME, {}}, {VK_RIGHT, kShift}, {'X', kCtrl}}, "0123\r\n567", "4"},
        {"shift+delete", {{VK_HOME, kShift}, {VK_DELETE, kShift}}, "0123\r\n", "4567"},
        {"ctrl+v, not filtered", {{'V', kCtrl}}, "0123\r\n4567x-1", "x-1"},
        {"shift+insert over a selection",
         {{VK_LEFT, kShift}, {VK_INSERT, kShift}},
         "0123\r\n456x-1",
         "x-1"},
        {"delete a selection", {{'A', kCtrl}, {VK_DELETE, {}}}, "", "x-1"},
    };
    for (const Case& c : cases) {
        ShownBox shown(text);
        // The caret starts behind "4567", and the cases reach their selections from there: Home
        // and shift+Right take the "4", shift+Home the whole line, shift+Left the "7".
        testsupport::PressVirtualKey(VK_END, kCtrl);
        // The key hook swallows "x" and "-" when typed, so their arrival in the text shows that a
        // paste bypasses it. The same text tells whether deleting a selection left the clipboard
        // alone.
        testsupport::SetClipboard("x-1");
        PressKeys(c.keys);
        EXPECT_EQ(shown.box.Text(), c.after) << c.what;
        EXPECT_EQ(testsupport::ClipboardText(), c.clipboard) << c.what;
    }
}

TEST(ListingView, ThePasteWithNoTextOnTheClipboardLeavesTheSelection) {
    const std::string text = "0123\r\n4567";
    const std::pair<const char*, std::pair<UINT, Modifiers>> pastes[] = {
        {"ctrl+v", {'V', kCtrl}},
        {"shift+insert", {VK_INSERT, kShift}},
    };
    for (const auto& [what, key] : pastes) {
        // The clipboard once has no text and once has text out of reach. In both cases a paste
        // must not delete the selection to make room for something it cannot get.
        for (const bool held : {false, true}) {
            ShownBox shown(text);
            testsupport::Press({testsupport::Key::Letter, kCtrl, "a"});
            std::optional<HeldClipboard> busy;
            if (held) {
                // Text that another program holds, open, cannot be pasted either.
                testsupport::SetClipboard("x-1");
                busy.emplace();
            } else {
                EmptyTheClipboard();
            }
            testsupport::PressVirtualKey(key.first, key.second);
            busy.reset();
            EXPECT_EQ(shown.box.Text(), text) << what << (held ? ", the clipboard held" : "");
            // The digit replaces what is selected: with the whole text still selected, "F" is all
            // that is left, while a lost selection would leave the old digits beside it.
            testsupport::Type("f");
            EXPECT_EQ(shown.box.Text(), "F") << what << ": the selection stays";
        }
    }
}

TEST(ListingView, TheContextMenuCutsCopiesPastesDeletesAndSelectsAll) {
    const std::string text = "0123\r\n4567";
    struct Case {
        const wchar_t* item;
        std::string after;
        std::string clipboard;
    };
    // The labels are the whole item strings, mnemonic included, because ChooseWhenShown compares
    // them with what GetMenuStringW returns.
    const Case cases[] = {
        {L"切り取り(&T)", "0123\r\n", "4567"},
        {L"コピー(&C)", text, "4567"},
        {L"貼り付け(&P)", "0123\r\nx-1", "x-1"},
        {L"削除(&D)", "0123\r\n", "x-1"},
    };
    for (const Case& c : cases) {
        ShownBox shown(text);
        testsupport::PressVirtualKey(VK_END, kCtrl);
        // Selects from the end of the text back to the start of its line, "4567". Cutting and
        // deleting then leave the same text and differ in the clipboard.
        testsupport::PressVirtualKey(VK_HOME, kShift);
        testsupport::SetClipboard("x-1");
        ChooseFromMenu(shown, c.item);
        EXPECT_EQ(shown.box.Text(), c.after) << toolkit::win32::Utf8(c.item);
        EXPECT_EQ(testsupport::ClipboardText(), c.clipboard) << toolkit::win32::Utf8(c.item);
    }
    ShownBox shown(text);
    ChooseFromMenu(shown, L"すべて選択(&A)");
    EXPECT_EQ(CopiedWithKeys(), text);
}

// Another program holding the clipboard open keeps a cut from it: the text keeps what was cut.
TEST(ListingView, ACutThatCannotReachTheClipboardTakesNothingAway) {
    const std::string text = "0123\r\n4567";
    const std::pair<const char*, std::function<void(ShownBox&)>> cuts[] = {
        {"ctrl+x", [](ShownBox&) { testsupport::PressVirtualKey('X', kCtrl); }},
        {"shift+delete", [](ShownBox&) { testsupport::PressVirtualKey(VK_DELETE, kShift); }},
        {"the menu", [](ShownBox& shown) { ChooseFromMenu(shown, L"切り取り(&T)"); }},
    };
    for (const auto& [what, cut] : cuts) {
        // A short selection is copied at once, a long one is made when a paste asks for it. The
        // two take different ways to the clipboard, and on both the text has to stay when the
        // clipboard cannot be had.
        for (const std::string& selected : {std::string("4567"), LongListing(20000)}) {
            ShownBox shown("0123\r\n" + selected);
            testsupport::PressVirtualKey(VK_HOME, kCtrl);
            testsupport::PressVirtualKey(VK_DOWN);
            testsupport::PressVirtualKey(VK_END, {.shift = true, .ctrl = true});
            testsupport::SetClipboard("x-1");
            {
                // The holder lives for the cut alone; at the closing brace the clipboard is free
                // again for ClipboardText.
                const HeldClipboard held;
                cut(shown);
            }
            EXPECT_TRUE(shown.box.Text() == "0123\r\n" + selected) << what;
            EXPECT_EQ(testsupport::ClipboardText(), "x-1") << what;
        }
    }
}

// A long cut makes its copy before the text goes: where the copy's memory cannot be had,
// nothing is taken away and the clipboard keeps what it held.
TEST(ListingView, ALongCutMakesItsCopyBeforeItTakesTheTextAway) {
    const std::string selected = LongListing(20000);
    // The second run makes the same cut with memory to be had. There the text goes and the copy
    // arrives whole, so what the first run shows is due to the refused block.
    for (const bool memoryRunsShort : {true, false}) {
        ShownBox shown("0123\r\n" + selected);
        testsupport::PressVirtualKey(VK_HOME, kCtrl);
        testsupport::PressVirtualKey(VK_DOWN);
        testsupport::PressVirtualKey(VK_END, {.shift = true, .ctrl = true});
        testsupport::SetClipboard("x-1");
        {
            std::optional<testsupport::FailingGlobalAlloc> failing;
            if (memoryRunsShort) {
                // The limit is the selection's length, 1,199,998. As CF_UNICODETEXT the copy takes
                // two bytes a character and a terminator, 2,399,998 bytes, and is refused, while
                // the program's smaller blocks still come through.
                failing.emplace(selected.size());
                ASSERT_TRUE(failing->bent()) << "GlobalAlloc could not be made to fail";
            }
            testsupport::PressVirtualKey('X', kCtrl);
            if (failing) {
                EXPECT_GT(failing->failed(), 0);
            }
        }
        // Compared whole, so that a failure does not print a few megabytes.
        const std::string clipboard = testsupport::ClipboardText();
        if (memoryRunsShort) {
            EXPECT_TRUE(shown.box.Text() == "0123\r\n" + selected) << "the cut text is lost";
            EXPECT_EQ(clipboard, "x-1");
        } else {
            EXPECT_EQ(shown.box.Text(), "0123\r\n");
            EXPECT_EQ(clipboard.size(), selected.size());
            EXPECT_TRUE(clipboard == selected);
        }
    }
}

// A long copy whose text changes while another program holds the clipboard open, when not even
// the copy's block can be had then, can no longer be given: the clipboard stops offering it as
// soon as it can be opened, rather than offer a paste what it would not get.
TEST(ListingView, ALongCopyThatCanNoLongerBeMadeIsTakenOffTheClipboard) {
    const std::string listing = LongListing(20000);
    ShownBox shown(listing);
    testsupport::SetClipboard("");
    testsupport::Press({testsupport::Key::Letter, kCtrl, "a"});
    testsupport::Press({testsupport::Key::Letter, kCtrl, "c"});
    ASSERT_TRUE(::IsClipboardFormatAvailable(CF_UNICODETEXT));
    {
        // Both ways out are closed while the digit goes in: the clipboard cannot be opened to hand
        // the copy over, and a block to keep it in is refused. Both objects go at the brace, so
        // the view can reach the clipboard afterwards.
        const HeldClipboard held;
        const testsupport::FailingGlobalAlloc failing(listing.size());
        ASSERT_TRUE(failing.bent()) << "GlobalAlloc could not be made to fail";
        testsupport::PressVirtualKey(VK_HOME, kCtrl);
        testsupport::Type("f");
        EXPECT_GT(failing.failed(), 0);
    }
    EXPECT_TRUE(shown.box.Text() == "F" + listing);
    // The view tries again on its own; a few seconds are far more than it needs.
    const ULONGLONG until = ::GetTickCount64() + 5000;
    // IsClipboardFormatAvailable neither opens the clipboard nor asks for the format, so looking
    // does not disturb what is looked for. The wait ends after 20 ms or with the next message, and
    // ProcessEvents then lets the view do its work.
    while (::IsClipboardFormatAvailable(CF_UNICODETEXT) && ::GetTickCount64() < until) {
        static_cast<void>(::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT));
        testsupport::ProcessEvents();
    }
    EXPECT_FALSE(::IsClipboardFormatAvailable(CF_UNICODETEXT))
        << "the clipboard still offers a copy that cannot be made";
    EXPECT_EQ(testsupport::ClipboardText(), "");
}

// Counts what the clipboard asks the view to make.
LRESULT CALLBACK CountRenders(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR count) {
    // Windows sends this to the clipboard's owner when a format that was only promised is asked
    // for. It is counted and still passed on, for the view has to make the text. `count` is the
    // address of a local of the test, so the subclass must come off before that local goes.
    if (message == WM_RENDERFORMAT) {
        ++*reinterpret_cast<int*>(count);
    }
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

TEST(ListingView, ALongCopyIsMadeOnceWhenAPasteAsksForItFromTheTextCopied) {
    std::string listing;
    for (int line = 0; line < 40000; ++line) {
        listing += (line == 0 ? "" : "\r\n") + std::to_string(10000000 + line) +
                   "  00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF ";
    }
    ShownBox shown(listing);
    int renders = 0;
    ASSERT_TRUE(
        ::SetWindowSubclass(shown.hwnd(), CountRenders, 1, reinterpret_cast<DWORD_PTR>(&renders)));
    testsupport::SetClipboard("");
    testsupport::Press({testsupport::Key::Letter, kCtrl, "a"});
    testsupport::Press({testsupport::Key::Letter, kCtrl, "c"});
    EXPECT_EQ(renders, 0);
    EXPECT_EQ(testsupport::ClipboardText(), shown.box.Text());
    EXPECT_EQ(testsupport::ClipboardText(), listing);
    // Two reads and one request: once made, the text stays with the clipboard, and the second read
    // gets it from there.
    EXPECT_EQ(renders, 1);

    // A change of the text after the copy leaves what was copied.
    testsupport::SetClipboard("");
    // The whole text is still selected from Ctrl+A, so this copies it again. Ctrl+Home then drops
    // the selection, and the "f" goes in at the start instead of replacing everything.
    testsupport::Press({testsupport::Key::Letter, kCtrl, "c"});
    testsupport::PressVirtualKey(VK_HOME, kCtrl);
    testsupport::Type("f");
    EXPECT_EQ(testsupport::ClipboardText(), listing);
    EXPECT_EQ(shown.box.Text(), "F" + listing);
    ASSERT_TRUE(::RemoveWindowSubclass(shown.hwnd(), CountRenders, 1));
}

// Counts the changes of the clipboard that a window is told of.
LRESULT CALLBACK CountUpdates(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR count) {
    if (message == WM_CLIPBOARDUPDATE) {
        ++*reinterpret_cast<int*>(count);
    }
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

// A second copy empties the clipboard of the first, which is never made: the clipboard changes
// once, to the second.
TEST(ListingView, ASecondCopyDropsTheFirstUnmade) {
    const std::string listing = LongListing(20000);
    ShownBox shown(listing);
    const HWND listener = HwndOf(shown.window);
    int renders = 0;
    int updates = 0;
    ASSERT_TRUE(
        ::SetWindowSubclass(shown.hwnd(), CountRenders, 1, reinterpret_cast<DWORD_PTR>(&renders)));
    ASSERT_TRUE(
        ::SetWindowSubclass(listener, CountUpdates, 1, reinterpret_cast<DWORD_PTR>(&updates)));
    ASSERT_TRUE(::AddClipboardFormatListener(listener));
    // The second copy is once the first line, 58 characters, and once the whole listing, so both a
    // copy made at once and one made on request take the place of the unmade first.
    const std::pair<std::function<void()>, std::string> seconds[] = {
        {[] {
             testsupport::PressVirtualKey(VK_HOME, kCtrl);
             testsupport::PressVirtualKey(VK_END, kShift);
         },
         listing.substr(0, listing.find('\r'))},
        {[] {
             testsupport::Press({testsupport::Key::Letter, kCtrl, "a"});
         },
         listing},
    };
    for (const auto& [select, second] : seconds) {
        testsupport::Press({testsupport::Key::Letter, kCtrl, "a"});
        testsupport::Press({testsupport::Key::Letter, kCtrl, "c"});
        select();
        // Notices still waiting from the first copy are handled before the count is set to zero,
        // so the one update counted belongs to the second copy.
        testsupport::ProcessEvents();
        updates = 0;
        testsupport::Press({testsupport::Key::Letter, kCtrl, "c"});
        testsupport::ProcessEvents();
        EXPECT_EQ(updates, 1) << second.size();
        // Checked before the text is read, because in the second round reading it asks the view to
        // make the long copy.
        EXPECT_EQ(renders, 0) << second.size();
        EXPECT_TRUE(testsupport::ClipboardText() == second) << second.size();
    }
    // That request is the one counted over both rounds: the first copies were dropped unmade, and
    // the short copy was there without a request.
    EXPECT_EQ(renders, 1);
    EXPECT_TRUE(::RemoveClipboardFormatListener(listener));
    ASSERT_TRUE(::RemoveWindowSubclass(listener, CountUpdates, 1));
    ASSERT_TRUE(::RemoveWindowSubclass(shown.hwnd(), CountRenders, 1));
}

// However the text changes after a long copy, and though another program holds the clipboard
// open just then, a paste gets the text that was copied.
TEST(ListingView, ALongCopyGivesTheTextCopiedWhateverBecomesOfTheBox) {
    // As a cancelled dump leaves it, with its opening break.
    const std::string listing = "\r\n" + LongListing(20000);
    // The whole text is selected when a change comes. Backspace therefore removes everything,
    // while Ctrl+Home before the "f" makes it an insertion at the start; the others change the
    // text by calls on the box, without a key.
    const std::pair<const char*, std::function<void(toolkit::RichTextBox&)>> changes[] = {
        {"a digit typed",
         [](toolkit::RichTextBox&) {
             testsupport::PressVirtualKey(VK_HOME, kCtrl);
             testsupport::Type("f");
         }},
        {"backspace",
         [](toolkit::RichTextBox&) { testsupport::Press(testsupport::Key::Backspace); }},
        {"a new text", [](toolkit::RichTextBox& box) { box.SetText("00400000  4D"); }},
        {"a re-dump",
         [](toolkit::RichTextBox& box) {
             // A dump in small: the box is cleared, a break and an address are written, then a
             // byte, and the opening break is dropped at the end.
             box.Clear();
             box.Append("\r\n00400000  ");
             box.Append("4D ");
             box.DropOpeningBreak();
         }},
        {"the opening break removed", [](toolkit::RichTextBox& box) { box.DropOpeningBreak(); }},
    };
    for (const bool held : {false, true}) {
        for (const auto& [what, change] : changes) {
            ShownBox shown(listing);
            testsupport::SetClipboard("");
            testsupport::Press({testsupport::Key::Letter, kCtrl, "a"});
            testsupport::Press({testsupport::Key::Letter, kCtrl, "c"});
            {
                std::optional<HeldClipboard> busy;
                if (held) {
                    busy.emplace();
                }
                change(shown.box);
            }
            // Compared whole, so that a failure does not print a few megabytes.
            const std::string pasted = testsupport::ClipboardText();
            EXPECT_EQ(pasted.size(), listing.size()) << what << (held ? ", clipboard held" : "");
            EXPECT_TRUE(pasted == listing) << what << (held ? ", clipboard held" : "");
        }
    }
}

// Ending the program gives the clipboard a long copy that it would otherwise have asked for
// later, from a program no longer there.
TEST(ListingViewDeathTest, ALongCopyOutlivesTheEndOfTheProgram) {
    // In this style the statement runs in a child process that starts the test anew. What the
    // parent reads from the clipboard afterwards therefore comes from a process that has ended.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string listing;
    for (int line = 0; line < 40000; ++line) {
        listing += (line == 0 ? "" : "\r\n") + std::to_string(10000000 + line) +
                   "  00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF ";
    }
    testsupport::SetClipboard("");
    EXPECT_EXIT(
        {
            ShownBox shown(listing);
            testsupport::Press({testsupport::Key::Letter, kCtrl, "a"});
            testsupport::Press({testsupport::Key::Letter, kCtrl, "c"});
            toolkit::EndProgram();
        },
        testing::ExitedWithCode(0), "");
    // Compared whole, so that a failure does not print a few megabytes.
    const std::string pasted = testsupport::ClipboardText();
    EXPECT_EQ(pasted.size(), listing.size());
    EXPECT_TRUE(pasted == listing);
}

// Another program that holds the clipboard open for a moment as the program ends does not
// cost the copy: the end waits for it.
TEST(ListingViewDeathTest, ALongCopyOutlivesTheEndOfTheProgramWhileTheClipboardIsBusy) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string listing = LongListing(20000);
    testsupport::SetClipboard("");
    // The process is expected to end inside EndProgram with the holder still in scope, so its
    // destructor cannot free the clipboard. The hold is limited to 300 ms for that reason: the
    // thread lets go by itself.
    EXPECT_EXIT(
        {
            ShownBox shown(listing);
            testsupport::Press({testsupport::Key::Letter, kCtrl, "a"});
            testsupport::Press({testsupport::Key::Letter, kCtrl, "c"});
            const HeldClipboard held(300);
            toolkit::EndProgram();
        },
        testing::ExitedWithCode(0), "");
    const std::string pasted = testsupport::ClipboardText();
    EXPECT_EQ(pasted.size(), listing.size());
    EXPECT_TRUE(pasted == listing);
}

TEST(ListingView, ItsTextIsReadableThroughWindowText) {
    ShownBox shown("ダンプ\r\nリスト");
    // The length is in UTF-16 units: three kana, CR and LF, three kana. The same text takes 20
    // bytes in UTF-8.
    EXPECT_EQ(::SendMessageW(shown.hwnd(), WM_GETTEXTLENGTH, 0, 0), 8);
    EXPECT_EQ(toolkit::win32::Utf8(toolkit::win32::TextOf(shown.hwnd())), "ダンプ\r\nリスト");
    wchar_t start[4] = {};
    EXPECT_EQ(::SendMessageW(shown.hwnd(), WM_GETTEXT, 4, reinterpret_cast<LPARAM>(start)), 3);
    EXPECT_EQ(std::wstring(start), L"ダンプ");
}

TEST(ListingView, ScrollsByWheelBarAndKeysWithABarOnlyWhereTheTextDoesNotFit) {
    std::string lines;
    for (int line = 0; line < 200; ++line) {
        lines += (line == 0 ? "" : "\r\n") + std::to_string(10000000 + line) + "  00 11 22";
    }
    ShownBox shown(lines);
    EXPECT_TRUE(shown.HasBar(WS_VSCROLL));
    EXPECT_FALSE(shown.HasBar(WS_HSCROLL));
    EXPECT_EQ(shown.TopLine(), 0);
    // The wheel moves three lines a notch: two notches down give 6, and one back up gives 3. The
    // bar's steps below count from there, a page down leading to 3 + page and a line up to 2 +
    // page.
    testsupport::Wheel(shown.box, -2);
    EXPECT_EQ(shown.TopLine(), 6);
    testsupport::Wheel(shown.box, 1);
    EXPECT_EQ(shown.TopLine(), 3);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(::GetScrollInfo(shown.hwnd(), SB_VERT, &info));
    // The range ends at the index of the last line, 199, and the page is the number of lines in
    // sight, so the last top line that can be reached is 200 - page.
    EXPECT_EQ(info.nMax, 199);
    const int page = static_cast<int>(info.nPage);
    ASSERT_GT(page, 5);
    static_cast<void>(::PostMessageW(shown.hwnd(), WM_VSCROLL, SB_PAGEDOWN, 0));
    testsupport::ProcessEvents();
    EXPECT_EQ(shown.TopLine(), 3 + page);
    static_cast<void>(::PostMessageW(shown.hwnd(), WM_VSCROLL, SB_LINEUP, 0));
    testsupport::ProcessEvents();
    EXPECT_EQ(shown.TopLine(), 2 + page);
    testsupport::PressVirtualKey(VK_END, kCtrl);
    EXPECT_EQ(shown.TopLine(), 200 - page);
    testsupport::PressVirtualKey(VK_HOME, kCtrl);
    EXPECT_EQ(shown.TopLine(), 0);
    testsupport::PressVirtualKey(VK_NEXT);
    EXPECT_EQ(shown.TopLine(), page);

    shown.box.SetText(std::string(300, 'A') + "\r\nB");
    EXPECT_FALSE(shown.HasBar(WS_VSCROLL));
    EXPECT_TRUE(shown.HasBar(WS_HSCROLL));
    testsupport::PressVirtualKey(VK_END);
    EXPECT_GT(::GetScrollPos(shown.hwnd(), SB_HORZ), 0);
    testsupport::PressVirtualKey(VK_HOME);
    EXPECT_EQ(::GetScrollPos(shown.hwnd(), SB_HORZ), 0);
}

// The vertical bar's thumb dragged with the mouse, by `fraction` of the bar's track.
void DragThumb(ShownBox& shown, double fraction) {
    SCROLLBARINFO bar{};
    bar.cbSize = sizeof(bar);
    ASSERT_TRUE(::GetScrollBarInfo(shown.hwnd(), OBJID_VSCROLL, &bar));
    const LONG x = (bar.rcScrollBar.left + bar.rcScrollBar.right) / 2;
    const LONG top = bar.rcScrollBar.top;
    const POINT thumb{x, top + (bar.xyThumbTop + bar.xyThumbBottom) / 2};
    // The track is the bar without its two arrow buttons: a bar 300 pixels high with buttons of 17
    // has a track of 266, and a `fraction` of 0.5 moves the pointer by 133.
    const LONG track = bar.rcScrollBar.bottom - top - 2 * bar.dxyLineButton;
    // Kept on the bar: a pointer that strays far from it puts the thumb back.
    POINT to{x, std::clamp(thumb.y + static_cast<LONG>(track * fraction), top,
                           bar.rcScrollBar.bottom - 1)};
    static_cast<void>(::ScreenToClient(shown.hwnd(), &to));
    // The bar follows the pointer from the press on, through messages in client coordinates.
    static_cast<void>(
        ::PostMessageW(shown.hwnd(), WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(thumb.x, thumb.y)));
    // The press starts a loop inside Windows that follows the bar until the button is let go. All
    // three messages are posted before events are handled, so the loop finds the move and the
    // release in the queue.
    static_cast<void>(
        ::PostMessageW(shown.hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y)));
    static_cast<void>(::PostMessageW(shown.hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y)));
    testsupport::ProcessEvents();
}

TEST(ListingView, TheThumbReachesEveryLineOfALongListing) {
    // WM_VSCROLL carries the thumb's place in 16 bits, which end at 65,535. With a page of 15 the
    // last top line here is 69,985, which cut to 16 bits would be 4,449, so the view has to get
    // the whole number elsewhere.
    constexpr int kLines = 70000;
    std::string lines;
    for (int line = 0; line < kLines; ++line) {
        lines += line == 0 ? "0" : "\r\n0";
    }
    ShownBox shown(lines);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(::GetScrollInfo(shown.hwnd(), SB_VERT, &info));
    const int last = kLines - static_cast<int>(info.nPage);
    DragThumb(shown, 1.0);
    EXPECT_EQ(shown.TopLine(), last);
    DragThumb(shown, -0.5);
    EXPECT_GT(shown.TopLine(), last / 4);
    EXPECT_LT(shown.TopLine(), last * 3 / 4);
    DragThumb(shown, -1.0);
    EXPECT_EQ(shown.TopLine(), 0);
}

// What the box shows at a point of its client area.
[[nodiscard]] COLORREF Shown(ShownBox& shown, POINT at) {
    // Invalidates the box and paints it before returning, so the pixel read shows the present
    // state and not what was painted last.
    static_cast<void>(
        ::RedrawWindow(shown.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW));
    const HDC dc = ::GetDC(shown.hwnd());
    const COLORREF colour = ::GetPixel(dc, at.x, at.y);
    static_cast<void>(::ReleaseDC(shown.hwnd(), dc));
    return colour;
}

TEST(ListingView, TheSelectionIsShownInTheHighlightColour) {
    ShownBox shown(kListing);
    testsupport::ClickAt(shown.box, shown.At(0, 10));
    testsupport::ClickAt(shown.box, shown.At(1, 13), kShift);
    // Spaces, where no stroke of a character falls.
    EXPECT_EQ(Shown(shown, shown.At(0, 9)), ::GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(Shown(shown, shown.At(0, 12)), ::GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(Shown(shown, shown.At(0, 18)), ::GetSysColor(COLOR_HIGHLIGHT)) << "the break";
    EXPECT_EQ(Shown(shown, shown.At(0, 20)), ::GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(Shown(shown, shown.At(1, 9)), ::GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(Shown(shown, shown.At(1, 15)), ::GetSysColor(COLOR_WINDOW));
}

// Shown again while its window was hidden, the box draws each edit as it is made, without
// waiting for something else to paint it.
TEST(ListingView, ShownWhileItsWindowWasHiddenItDrawsEachEdit) {
    toolkit::Window window{"listing", 6000, 4500};
    toolkit::RichTextBox box{window, {"box", 0, 0, 6000, 4500, 0}, kFont};
    box.SetText(kListing);
    window.Show();
    const HWND hwnd = HwndOf(box);
    // The order makes the case: the box is made visible again while its window is still hidden, so
    // it cannot be painted then, and the window's Show is what brings it on screen.
    box.SetVisible(false);
    static_cast<void>(::ShowWindow(::GetAncestor(hwnd, GA_ROOT), SW_HIDE));
    box.SetVisible(true);
    window.Show();
    testsupport::Activate(window);
    box.Focus();
    testsupport::ProcessEvents();
    // Ink anywhere on the first line's row but where the caret blinks at its start.
    const LRESULT second = ::SendMessageW(hwnd, EM_POSFROMCHAR, 2, 0);
    // Character 2 is far enough right to miss the caret at the line's start. Character 20 opens
    // the second line, so its y is the height of the first line's row.
    const int left = static_cast<SHORT>(LOWORD(second));
    const int height = static_cast<SHORT>(HIWORD(::SendMessageW(hwnd, EM_POSFROMCHAR, 20, 0)));
    const auto inked = [hwnd, left, height] {
        // What is due to be painted is painted; nothing more.
        static_cast<void>(::UpdateWindow(hwnd));
        const HDC dc = ::GetDC(hwnd);
        bool ink = false;
        for (int x = left; x < left + 200 && !ink; ++x) {
            for (int y = 0; y < height && !ink; ++y) {
                ink = ::GetPixel(dc, x, y) != ::GetSysColor(COLOR_WINDOW);
            }
        }
        static_cast<void>(::ReleaseDC(hwnd, dc));
        return ink;
    };
    ASSERT_TRUE(inked());
    // From the caret at the start of the text, shift+End selects the first line without its break.
    // After the deletion the row is empty, and ink still there would mean that the edit had not
    // been painted.
    testsupport::PressVirtualKey(VK_END, kShift);
    testsupport::PressVirtualKey(VK_DELETE, {});
    ASSERT_EQ(box.Text(), "\r\n00400010  01 02 03\r\n00400020  AA BB CC");
    EXPECT_FALSE(inked());
}

// The system's own multi-line edit box beside the view, in its font and with its text: the
// reference for where each character stands and what is drawn.
class ReferenceEdit {
public:
    // The edit box takes the font the view reports and has no margins, so both lay out from the
    // same measures. It is a child of the view's parent window, so it has to be declared after the
    // ShownBox and go before it.
    ReferenceEdit(const ShownBox& shown, std::string_view text)
        : hwnd_(::CreateWindowExW(
              0, L"EDIT", L"",
              WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOHSCROLL | ES_AUTOVSCROLL, 0, 0, 380,
              200, ::GetParent(shown.hwnd()), nullptr, ::GetModuleHandleW(nullptr), nullptr)) {
        EXPECT_NE(hwnd_, nullptr);
        ::SendMessageW(hwnd_, WM_SETFONT, ::SendMessageW(shown.hwnd(), WM_GETFONT, 0, 0), FALSE);
        ::SendMessageW(hwnd_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
        ::SetWindowTextW(hwnd_, toolkit::win32::Wide(text).c_str());
        ::SetWindowPos(hwnd_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    ~ReferenceEdit() { static_cast<void>(::DestroyWindow(hwnd_)); }
    ReferenceEdit(const ReferenceEdit&) = delete;
    ReferenceEdit& operator=(const ReferenceEdit&) = delete;
    [[nodiscard]] HWND hwnd() const { return hwnd_; }

private:
    HWND hwnd_;
};

[[nodiscard]] POINT PositionOf(HWND hwnd, WPARAM at) {
    const LRESULT point = ::SendMessageW(hwnd, EM_POSFROMCHAR, at, 0);
    // The two halves are signed 16-bit numbers: a character 5 pixels off to the left comes as
    // 65,531 in the low word, and the cast makes it -5 again.
    return POINT{static_cast<SHORT>(LOWORD(point)), static_cast<SHORT>(HIWORD(point))};
}

// Which columns of pixels of the first line's row hold ink, from `left` on.
[[nodiscard]] std::vector<bool> InkAcross(HWND hwnd, int left, int height, int width) {
    static_cast<void>(::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW));
    const HDC dc = ::GetDC(hwnd);
    std::vector<bool> ink(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height && !ink[x]; ++y) {
            ink[x] = ::GetPixel(dc, left + x, y) != ::GetSysColor(COLOR_WINDOW);
        }
    }
    static_cast<void>(::ReleaseDC(hwnd, dc));
    return ink;
}

// Pasted tabs, lone CRs and control characters stand, take clicks and are drawn where the
// system's edit box puts them.
TEST(ListingView, LaysOutTabsAndControlCharactersAsTheEditBoxDoes) {
    // The literal with control characters is split before its "B" because a \x escape takes in the
    // hex digits that follow it, and B is one.
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"tabs", "A\tB\tCD\t\tE"},
        {"a tab at a stop", "ABCDEFGH\tI"},
        {"a lone CR", "AB\rCD"},
        {"control characters",
         "A\x01\x1f\x7f"
         "B"},
        {"format characters",
         "A\u200B\u00AD"
         "B"},
        {"a tab after full-width characters", "ダンプ\tA"},
    };
    for (const auto& c : cases) {
        ShownBox shown(c.text);
        const ReferenceEdit edit(shown, c.text);
        const std::wstring units = toolkit::win32::Wide(c.text);
        const POINT origin = PositionOf(shown.hwnd(), 0);
        const POINT reference = PositionOf(edit.hwnd(), 0);
        // Each box is measured from its own character 0, so a margin of either does not count.
        // `at` runs over UTF-16 units, as EM_POSFROMCHAR counts, not over the bytes of the UTF-8
        // text.
        for (WPARAM at = 1; at < units.size(); ++at) {
            EXPECT_EQ(PositionOf(shown.hwnd(), at).x - origin.x,
                      PositionOf(edit.hwnd(), at).x - reference.x)
                << c.what << ": character " << at;
        }
        const int y = shown.At(0, 0).y;
        // Reaches 40 pixels past the start of the last character, so that clicks on it and behind
        // the text are compared too.
        const int width = PositionOf(shown.hwnd(), units.size() - 1).x - origin.x + 40;
        for (int x = 0; x < width; x += 2) {
            const LRESULT found =
                ::SendMessageW(shown.hwnd(), EM_CHARFROMPOS, 0, MAKELPARAM(origin.x + x, y));
            const LRESULT expected =
                ::SendMessageW(edit.hwnd(), EM_CHARFROMPOS, 0, MAKELPARAM(reference.x + x, y));
            EXPECT_EQ(LOWORD(found), LOWORD(expected)) << c.what << ": a click at " << x;
        }
        // Past the caret; a box for a missing glyph is the font's own in the edit box.
        const int height = shown.At(1, 0).y - shown.At(0, 0).y;
        const bool box = c.text.find('\x01') != std::string::npos;
        if (!box) {
            std::vector<bool> drawn = InkAcross(shown.hwnd(), origin.x + 2, height, width);
            EXPECT_EQ(drawn, InkAcross(edit.hwnd(), reference.x + 2, height, width)) << c.what;
        }
    }
}

TEST(ListingView, TheDumpWindowsListingTakesTheWholeBoxWithNoHorizontalBar) {
    const testsupport::FixtureProcess target;
    const testsupport::FixedPid source(target.pid());
    view::frmProcessView window(source);
    window.Show();
    testsupport::Activate(window);
    const auto& listing = testsupport::Find<toolkit::RichTextBox>(window, "rtxtProcessDump");
    ASSERT_EQ(listing.LineCount(), 64);
    const HWND hwnd = HwndOf(listing);
    EXPECT_EQ(::GetWindowLongW(hwnd, GWL_STYLE) & WS_HSCROLL, 0);
    // Only the border is taken from the box's height: no row goes to a horizontal bar.
    RECT frame{};
    RECT client{};
    ASSERT_TRUE(::GetWindowRect(hwnd, &frame));
    ASSERT_TRUE(::GetClientRect(hwnd, &client));
    // SM_CYEDGE is the thickness of a sunken edge, taken once at the top and once at the bottom. A
    // horizontal bar would take its own height as well, and the two sides would differ.
    EXPECT_EQ(client.bottom, frame.bottom - frame.top - 2 * ::GetSystemMetrics(SM_CYEDGE));
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(::GetScrollInfo(hwnd, SB_VERT, &info));
    EXPECT_GE(info.nPage, 15u);
}

// Lines narrower than the box: it needs no horizontal bar for them.
[[nodiscard]] std::string NarrowListing(int lines) {
    std::string listing;
    for (int line = 0; line < lines; ++line) {
        listing += (line == 0 ? "" : "\r\n") + std::to_string(10000000 + line) + "  00 11";
    }
    return listing;
}

// What a bar of the box shows, read back from the system.
[[nodiscard]] SCROLLINFO BarOf(HWND hwnd, int bar) {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_TRUE(::GetScrollInfo(hwnd, bar, &info));
    return info;
}

// The vertical bar of a box showing `lines` from `top` on, `page` lines in sight.
void ExpectVerticalBar(HWND hwnd, int lines, int top, UINT page, const char* what) {
    const SCROLLINFO info = BarOf(hwnd, SB_VERT);
    EXPECT_EQ(info.nMax, lines - 1) << what;
    // The system gives a bar no longer a page than its range.
    EXPECT_EQ(info.nPage, std::min(page, static_cast<UINT>(lines))) << what;
    EXPECT_EQ(info.nPos, top) << what;
    EXPECT_EQ(::SendMessageW(hwnd, EM_GETFIRSTVISIBLELINE, 0, 0), top) << what;
    EXPECT_EQ((::GetWindowLongW(hwnd, GWL_STYLE) & WS_VSCROLL) != 0, lines > static_cast<int>(page))
        << what;
}

TEST(ListingView, ItsScrollBarsFollowEditsThatAddOrTakeAwayLinesAndTheirUndo) {
    ShownBox shown(NarrowListing(100));
    const HWND hwnd = shown.hwnd();
    const UINT page = BarOf(hwnd, SB_VERT).nPage;
    ASSERT_GT(page, 5u);
    ASSERT_LT(page, 50u);
    const int last = 100 - static_cast<int>(page);
    ExpectVerticalBar(hwnd, 100, 0, page, "shown");
    PressKeys({{VK_END, kCtrl}});
    ExpectVerticalBar(hwnd, 100, last, page, "at the end");
    // The pasted text opens with a break, so its 50 lines come below the last one instead of
    // joining it: 100 + 50 = 150. The last top line moves on by the same 50.
    testsupport::SetClipboard("\r\n" + NarrowListing(50));
    testsupport::Press({testsupport::Key::Letter, kCtrl, "v"});
    ExpectVerticalBar(hwnd, 150, last + 50, page, "50 lines pasted at the end");
    // EM_LINEINDEX gives the start of the eleventh line: ten lines of 15 characters and a break,
    // 170. Less the 2 of the break before it, 168 is the end of the tenth line, so deleting from
    // there leaves ten lines and no empty eleventh.
    const auto tenth = static_cast<WPARAM>(::SendMessageW(hwnd, EM_LINEINDEX, 10, 0) - 2);
    static_cast<void>(::SendMessageW(hwnd, EM_SETSEL, tenth, -1));
    PressKeys({{VK_DELETE, {}}});
    ExpectVerticalBar(hwnd, 10, 0, page, "all but 10 lines taken away");
    testsupport::Press({testsupport::Key::Letter, kCtrl, "z"});
    ExpectVerticalBar(hwnd, 150, last + 50, page, "taken away lines brought back");
    PressKeys({{VK_HOME, kCtrl}});
    ExpectVerticalBar(hwnd, 150, 0, page, "at the start");

    // A line too wide for the box brings a horizontal bar, which takes a line from the page.
    EXPECT_FALSE(shown.HasBar(WS_HSCROLL));
    // The 300 characters hold no break, so the count stays at 150. The caret ends behind them,
    // past the right edge, which is why the box must have scrolled sideways.
    testsupport::SetClipboard(std::string(300, 'A'));
    testsupport::Press({testsupport::Key::Letter, kCtrl, "v"});
    const SCROLLINFO wide = BarOf(hwnd, SB_HORZ);
    EXPECT_TRUE(shown.HasBar(WS_HSCROLL));
    EXPECT_GT(wide.nMax, static_cast<int>(wide.nPage));
    EXPECT_GT(wide.nPos, 0);
    const UINT shorter = BarOf(hwnd, SB_VERT).nPage;
    EXPECT_EQ(shorter, page - 1);
    ExpectVerticalBar(hwnd, 150, 0, shorter, "a wide line pasted at the start");
    // Taken back, the wide line takes its bar with it; undone again, it brings it back.
    testsupport::Press({testsupport::Key::Letter, kCtrl, "z"});
    EXPECT_FALSE(shown.HasBar(WS_HSCROLL));
    ExpectVerticalBar(hwnd, 150, 0, page, "the wide line taken back");
    testsupport::Press({testsupport::Key::Letter, kCtrl, "z"});
    EXPECT_TRUE(shown.HasBar(WS_HSCROLL));
    ExpectVerticalBar(hwnd, 150, 0, shorter, "the wide line put back");
}

TEST(ListingView, ItsScrollBarFollowsReDumpsOfOtherSizes) {
    const testsupport::FixtureProcess target;
    const testsupport::FixedPid source(target.pid());
    const auto window = testsupport::OpenView(source);
    const testsupport::ViewControls controls(*window);
    const HWND hwnd = HwndOf(controls.listing);
    ASSERT_EQ(controls.listing.LineCount(), 64);
    const UINT page = BarOf(hwnd, SB_VERT).nPage;
    controls.listing.Focus();
    PressKeys({{VK_END, kCtrl}});
    ExpectVerticalBar(hwnd, 64, 64 - static_cast<int>(page), page, "the first dump's end");
    struct Case {
        const char* bytes;
        int lines;
    };
    // At 16 bytes a line, 4096 bytes make 256 lines. The sizes go up, down, up and down again in
    // one window, so the bar has to follow both growth and shrinking, and it is expected back at
    // the first line after each dump.
    const Case cases[] = {{"4096", 256}, {"1024", 64}, {"8192", 512}, {"2048", 128}};
    for (const Case& c : cases) {
        controls.bytes.SetText(c.bytes);
        testsupport::Click(controls.dump);
        ASSERT_EQ(controls.listing.LineCount(), c.lines) << c.bytes;
        ExpectVerticalBar(hwnd, c.lines, 0, page, c.bytes);
    }
}

// Each line that a selection leaves or reaches is painted anew, with no repaint of the rest asked.
TEST(ListingView, ASelectionThatGrowsShrinksOrGoesIsPaintedOnEveryLineItChanges) {
    ShownBox shown(NarrowListing(12));
    // Painted as the box itself asks, not forced to repaint whole.
    const auto painted = [&shown](int line) {
        // UpdateWindow paints just what the box has declared invalid. A line whose change was not
        // reported keeps its old colour and shows as a wrong letter in the result.
        static_cast<void>(::UpdateWindow(shown.hwnd()));
        const HDC dc = ::GetDC(shown.hwnd());
        // Column 9 is a space between the address and the bytes, so the pixel is plain background
        // or plain highlight, with no stroke in it.
        const POINT at = shown.At(line, 9);
        const COLORREF colour = ::GetPixel(dc, at.x, at.y);
        static_cast<void>(::ReleaseDC(shown.hwnd(), dc));
        return colour == ::GetSysColor(COLOR_HIGHLIGHT) ? 'S' : '.';
    };
    const auto lines = [&painted] {
        std::string shownLines;
        for (int line = 0; line < 8; ++line) {
            shownLines += painted(line);
        }
        return shownLines;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<UINT, Modifiers>> keys;
        const char* shown;
    };
    const Case cases[] = {
        {"three lines down", {{VK_DOWN, kShift}, {VK_DOWN, kShift}, {VK_DOWN, kShift}}, "SSS....."},
        {"two of them back", {{VK_UP, kShift}, {VK_UP, kShift}}, "S......."},
        {"past the anchor upwards",
         {{VK_DOWN, {}},
          {VK_DOWN, {}},
          {VK_DOWN, {}},
          {VK_DOWN, {}},
          {VK_UP, kShift},
          {VK_UP, kShift}},
         "...SS..."},
        {"down past the anchor",
         {{VK_DOWN, kShift}, {VK_DOWN, kShift}, {VK_DOWN, kShift}},
         ".....S.."},
        {"the selection gone", {{VK_LEFT, {}}}, "........"},
    };
    ASSERT_EQ(lines(), "........");
    for (const Case& c : cases) {
        PressKeys(c.keys);
        EXPECT_EQ(lines(), c.shown) << c.what;
    }
    testsupport::Press({testsupport::Key::Letter, kCtrl, "a"});
    EXPECT_EQ(lines(), "SSSSSSSS") << "all of it";
    PressKeys({{VK_HOME, kCtrl}});
    EXPECT_EQ(lines(), "........") << "none of it";
}

// A paste whose memory cannot be had, for the text taken from the clipboard or for the box's
// own, is left undone: the text stays as it was, and the next paste goes in.
TEST(ListingView, APasteThatCannotHaveItsMemoryLeavesTheText) {
    struct Case {
        const char* what;
        int spared;
    };
    const Case cases[] = {
        {"the text taken from the clipboard", 0},
        {"the box's text", 1},
    };
    const std::string pasted(300000, 'A');
    for (const Case& c : cases) {
        ShownBox shown("0040  4D 5A");
        testsupport::SetClipboard(pasted);
        PressKeys({{VK_END, kCtrl}});
        {
            // The scope ends before the second paste, which therefore gets its memory. That it
            // lands behind "5A" shows that the failed paste left the caret where it was.
            const testsupport::FailingAllocations failing(100000, c.spared);
            testsupport::Press({testsupport::Key::Letter, kCtrl, "v"});
            EXPECT_GT(failing.failed(), 0) << c.what;
        }
        EXPECT_EQ(shown.box.Text(), "0040  4D 5A") << c.what;
        testsupport::Press({testsupport::Key::Letter, kCtrl, "v"});
        EXPECT_EQ(shown.box.Text(), "0040  4D 5A" + pasted) << c.what;
    }
}

// The selection shows, as in the edit box, only while the view has the focus.
TEST(ListingView, TheSelectionIsHiddenWhileTheViewHasNoFocus) {
    ShownBox shown(kListing);
    testsupport::ClickAt(shown.box, shown.At(0, 10));
    testsupport::ClickAt(shown.box, shown.At(0, 15), kShift);
    ASSERT_EQ(Shown(shown, shown.At(0, 12)), ::GetSysColor(COLOR_HIGHLIGHT));
    // Leaves the thread with no focused window. The selection is then kept but not drawn: with the
    // focus back it shows again without a new click.
    static_cast<void>(::SetFocus(nullptr));
    EXPECT_EQ(Shown(shown, shown.At(0, 12)), ::GetSysColor(COLOR_WINDOW));
    shown.box.Focus();
    EXPECT_EQ(Shown(shown, shown.At(0, 12)), ::GetSysColor(COLOR_HIGHLIGHT));
}

// What a screen reader asks of a text box, answered as the system's edit box answers it.
TEST(ListingView, AnswersTheEditBoxsQuestionsOfLinesCharactersAndSelection) {
    // Lines: "00400000  4D 5A 90" at 0, "00400010  01 02 03" at 20, "00400020  AA BB CC" at 40.
    ShownBox shown(kListing);
    const HWND hwnd = shown.hwnd();
    const auto send = [hwnd](UINT message, WPARAM wParam, LPARAM lParam) {
        return ::SendMessageW(hwnd, message, wParam, lParam);
    };
    EXPECT_EQ(send(EM_GETLINECOUNT, 0, 0), 3);
    const std::pair<WPARAM, LRESULT> lineOf[] = {{0, 0},  {18, 0}, {19, 0},
                                                 {20, 1}, {58, 2}, {99, 2}};
    for (const auto& [at, line] : lineOf) {
        EXPECT_EQ(send(EM_LINEFROMCHAR, at, 0), line) << at;
    }
    const std::pair<WPARAM, LRESULT> lineIndex[] = {{0, 0}, {1, 20}, {2, 40}, {3, -1}};
    for (const auto& [line, index] : lineIndex) {
        EXPECT_EQ(send(EM_LINEINDEX, line, 0), index) << line;
    }
    EXPECT_EQ(send(EM_LINELENGTH, 25, 0), 18);

    std::vector<wchar_t> buffer(40, L'?');
    // The first unit of the buffer says how many characters fit. The reply writes over it, so it
    // is set again for the next line. No terminating null is counted on, so the strings below are
    // built with their length.
    buffer[0] = 40;
    ASSERT_EQ(send(EM_GETLINE, 1, reinterpret_cast<LPARAM>(buffer.data())), 18);
    EXPECT_EQ(std::wstring(buffer.data(), 18), L"00400010  01 02 03");
    buffer[0] = 5;
    ASSERT_EQ(send(EM_GETLINE, 2, reinterpret_cast<LPARAM>(buffer.data())), 5);
    EXPECT_EQ(std::wstring(buffer.data(), 5), L"00400");
    EXPECT_EQ(send(EM_GETLINE, 3, reinterpret_cast<LPARAM>(buffer.data())), 0);

    // The selection, the caret's line, and what the selection's lines hold besides it.
    send(EM_SETSEL, 30, 43);
    EXPECT_EQ(send(EM_GETSEL, 0, 0), MAKELRESULT(30, 43));
    EXPECT_EQ(send(EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 1);
    EXPECT_EQ(send(EM_LINEINDEX, static_cast<WPARAM>(-1), 0), 40);
    EXPECT_EQ(send(EM_LINELENGTH, static_cast<WPARAM>(-1), 0), (30 - 20) + (58 - 43));

    // Where each character is drawn, and which character is drawn at a point.
    for (const WPARAM at : {0, 5, 20, 33, 57}) {
        const LRESULT point = send(EM_POSFROMCHAR, at, 0);
        ASSERT_NE(point, -1) << at;
        // One pixel right of and below the character's corner, so the point lies inside its cell
        // and not on an edge shared with a neighbour.
        const int x = static_cast<SHORT>(LOWORD(point)) + 1;
        const int y = static_cast<SHORT>(HIWORD(point)) + 1;
        const LRESULT found = send(EM_CHARFROMPOS, 0, MAKELPARAM(x, y));
        EXPECT_EQ(LOWORD(found), at) << at;
        EXPECT_EQ(HIWORD(found), send(EM_LINEFROMCHAR, at, 0)) << at;
    }
    EXPECT_EQ(send(EM_POSFROMCHAR, 58, 0), -1) << "past the last character";
    EXPECT_EQ(send(EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST(ListingView, TheEditBoxsCommandsCopyCutPasteClearReplaceAndUndo) {
    ShownBox shown("0040  4D 5A");
    const HWND hwnd = shown.hwnd();
    const auto send = [hwnd](UINT message, WPARAM wParam, LPARAM lParam) {
        return ::SendMessageW(hwnd, message, wParam, lParam);
    };
    testsupport::SetClipboard("");
    send(EM_SETSEL, 6, 8);
    send(WM_COPY, 0, 0);
    EXPECT_EQ(testsupport::ClipboardText(), "4D");
    EXPECT_EQ(send(EM_CANUNDO, 0, 0), FALSE);
    send(WM_CUT, 0, 0);
    EXPECT_EQ(shown.box.Text(), "0040   5A");
    EXPECT_EQ(send(EM_CANUNDO, 0, 0), TRUE);
    EXPECT_EQ(send(WM_UNDO, 0, 0), TRUE);
    EXPECT_EQ(shown.box.Text(), "0040  4D 5A");
    // The undo brought the text back but left "4D" on the clipboard from the cut, so pasting over
    // characters 9 and 10 turns "5A" into a second "4D".
    send(EM_SETSEL, 9, 11);
    send(WM_PASTE, 0, 0);
    EXPECT_EQ(shown.box.Text(), "0040  4D 4D");
    send(EM_SETSEL, 0, 6);
    send(WM_CLEAR, 0, 0);
    EXPECT_EQ(shown.box.Text(), "4D 4D");
    // Deleting and replacing at the same place is one edit to undo, as in the edit box.
    send(EM_SETSEL, 0, 2);
    // WM_CLEAR took away the first six characters, and this replaces two at the same place. The
    // one EM_UNDO below goes back over both, to the text before WM_CLEAR.
    send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"FF"));
    EXPECT_EQ(shown.box.Text(), "FF 4D");
    EXPECT_EQ(send(EM_UNDO, 0, 0), TRUE);
    EXPECT_EQ(shown.box.Text(), "0040  4D 4D");
    // Ctrl+Z as well: undoing again does it again.
    testsupport::Press({testsupport::Key::Letter, kCtrl, "z"});
    EXPECT_EQ(shown.box.Text(), "FF 4D");

    send(EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_EQ(send(EM_CANUNDO, 0, 0), FALSE);
    send(EM_SETSEL, 0, 2);
    send(EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"AA"));
    EXPECT_EQ(send(EM_CANUNDO, 0, 0), TRUE);
    // FALSE in wParam asks for a replacement that cannot be undone, and it drops the record of the
    // "AA" before it as well. "BB" goes in behind "AA", where the first replacement left the
    // caret.
    send(EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(L"BB"));
    EXPECT_EQ(send(EM_CANUNDO, 0, 0), FALSE);
    EXPECT_EQ(send(EM_UNDO, 0, 0), FALSE);
    EXPECT_EQ(shown.box.Text(), "AABB 4D");
}

TEST(ListingView, TheSelectionPast65535IsToldThroughItsPointersAsTheEditBoxTellsIt) {
    const std::string text(70000, 'A');
    ShownBox shown(text);
    ::SendMessageW(shown.hwnd(), EM_SETSEL, 10, 70000);
    DWORD start = 0;
    DWORD end = 0;
    // EM_GETSEL packs start and end into 16 bits each. An end of 70,000 does not fit, so the
    // result is -1 and the full numbers come through the two pointers.
    EXPECT_EQ(::SendMessageW(shown.hwnd(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                             reinterpret_cast<LPARAM>(&end)),
              -1);
    EXPECT_EQ(start, 10u);
    EXPECT_EQ(end, 70000u);
}

// Assistive technology takes the view for a text box, whose value is its text.
TEST(ListingView, IsATextBoxWithItsTextAsValueToAssistiveTechnology) {
    ShownBox shown("0040  4D 5A\r\n0050  90 00");
    // A thread that has COM already gets S_FALSE, which counts as success too; either way the call
    // has to be matched by CoUninitialize, after the object has been released.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_TRUE(SUCCEEDED(com));
    IAccessible* accessible = nullptr;
    ASSERT_EQ(
        ::AccessibleObjectFromWindow(shown.hwnd(), static_cast<DWORD>(OBJID_CLIENT),
                                     __uuidof(IAccessible), reinterpret_cast<void**>(&accessible)),
        S_OK);
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role{};
    EXPECT_EQ(accessible->get_accRole(self, &role), S_OK);
    EXPECT_EQ(role.vt, VT_I4);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_TEXT);
    BSTR value = nullptr;
    EXPECT_EQ(accessible->get_accValue(self, &value), S_OK);
    EXPECT_EQ(std::wstring(value != nullptr ? value : L""), L"0040  4D 5A\r\n0050  90 00");
    ::SysFreeString(value);
    accessible->Release();
    ::CoUninitialize();
}

// How often assistive technology is told that the box's value changed.
class ValueChanges {
public:
    // A WinEvent callback is given no pointer of the caller's, so the window and the count are
    // static, and one object at a time can count. The hook hears this thread of this process.
    explicit ValueChanges(HWND box)
        : hook_(::SetWinEventHook(EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr, Told,
                                  ::GetCurrentProcessId(), ::GetCurrentThreadId(),
                                  WINEVENT_OUTOFCONTEXT)) {
        // Setting these after the hook loses nothing: out-of-context events are delivered when the
        // thread handles its messages, and it handles none in between.
        box_ = box;
        count_ = 0;
    }
    ~ValueChanges() { static_cast<void>(::UnhookWinEvent(hook_)); }
    ValueChanges(const ValueChanges&) = delete;
    ValueChanges& operator=(const ValueChanges&) = delete;
    [[nodiscard]] bool Hooked() const { return hook_ != nullptr; }
    [[nodiscard]] int Count() const {
        // Events wait in the thread's queue until its messages are handled, so the count is up to
        // date only after this.
        testsupport::ProcessEvents();
        return count_;
    }

private:
    static void CALLBACK Told(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG, DWORD, DWORD) {
        if (hwnd == box_ && object == OBJID_CLIENT) {
            ++count_;
        }
    }
    static inline HWND box_ = nullptr;
    static inline int count_ = 0;
    HWINEVENTHOOK hook_;
};

// A dump written into the hidden view tells assistive technology nothing until the view shows
// it, once; shown, the view tells it of each change.
TEST(ListingView, AssistiveTechnologyHearsOfChangesOnlyWhileTheViewIsShown) {
    ShownBox shown("");
    const ValueChanges told(shown.hwnd());
    ASSERT_TRUE(told.Hooked());
    shown.box.SetVisible(false);
    // 46 digits are 23 bytes: one line of 16 and one of 7, the two lines counted below. The loop
    // then reports them as written one byte at a time.
    const std::string hex = "4D5A90000102030405060708090A0B0C0D0E0F10111213";
    shown.box.BeginDump(hex, 0x400000, 8);
    for (std::size_t written = 1; written <= hex.size() / 2; ++written) {
        shown.box.SetDumpWritten(written);
    }
    shown.box.DropOpeningBreak();
    EXPECT_EQ(told.Count(), 0);
    shown.box.SetVisible(true);
    EXPECT_EQ(shown.box.LineCount(), 2);
    EXPECT_EQ(told.Count(), 1);
    shown.box.SetText("00400000  4D");
    EXPECT_EQ(told.Count(), 2);
}

// Lets the view's own timers run until `done` holds, for at most three seconds; whether it held.
[[nodiscard]] bool HandleEventsUntil(const std::function<bool()>& done) {
    for (int look = 0; look < 300; ++look) {
        testsupport::ProcessEvents();
        if (done()) {
            return true;
        }
        ::Sleep(10);
    }
    return false;
}

// Lets events be handled for a while, as long as a few ticks of a drag's timer.
void HandleEventsAWhile() {
    for (int look = 0; look < 50; ++look) {
        testsupport::ProcessEvents();
        ::Sleep(10);
    }
}

// Start and end come in text order whichever way the selection was made, so the caller has to know
// at which of them the caret stands.
[[nodiscard]] std::pair<DWORD, DWORD> SelectionOf(const ShownBox& shown) {
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageW(shown.hwnd(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                   reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

[[nodiscard]] RECT ClientOf(const ShownBox& shown) {
    RECT client{};
    static_cast<void>(::GetClientRect(shown.hwnd(), &client));
    return client;
}

// A point above or left of the client area has negative coordinates. MAKELPARAM keeps their low 16
// bits, which a window reads back as signed: -8 goes as 65,528.
void PostMouse(const ShownBox& shown, UINT message, WPARAM keys, POINT at) {
    static_cast<void>(::PostMessageW(shown.hwnd(), message, keys, MAKELPARAM(at.x, at.y)));
}

TEST(ListingView, ADragHeldStillPastTheTopOrBottomScrollsOnAndSelectsUntilItEnds) {
    struct Case {
        const char* what;
        bool below;
        std::function<void(ShownBox&)> end;
    };
    const auto release = [](ShownBox& shown) {
        PostMouse(shown, WM_LBUTTONUP, 0, POINT{20, -8});
        testsupport::ProcessEvents();
    };
    const Case cases[] = {
        {"below, then let go", true, release},
        {"above, then let go", false, release},
        {"below, then the focus goes elsewhere", true,
         [](ShownBox& shown) { static_cast<void>(::SetFocus(::GetParent(shown.hwnd()))); }},
        {"above, then another window takes the mouse", false,
         [](ShownBox& shown) { static_cast<void>(::SetCapture(::GetParent(shown.hwnd()))); }},
    };
    for (const Case& c : cases) {
        ShownBox shown(LongListing(400));
        if (!c.below) {
            ::SendMessageW(shown.hwnd(), EM_LINESCROLL, 0, 200);
        }
        const RECT client = ClientOf(shown);
        // At counts from the first line in sight, so the press falls on line TopLine() + 2. For a
        // drag downwards the anchor is 2 * 60 + 12 = 132; scrolled by 200 lines it is 202 * 60 +
        // 12 = 12,132.
        const POINT from = shown.At(2, 12);
        const auto anchor =
            static_cast<DWORD>(::SendMessageW(shown.hwnd(), EM_LINEINDEX,
                                              static_cast<WPARAM>(shown.TopLine() + 2), 0) +
                               12);
        PostMouse(shown, WM_LBUTTONDOWN, MK_LBUTTON, from);
        // One move past the edge and then no more, so the scrolling waited for below has to come
        // from the view itself.
        PostMouse(shown, WM_MOUSEMOVE, MK_LBUTTON, POINT{from.x, c.below ? client.bottom + 8 : -8});
        testsupport::ProcessEvents();
        const int moved = shown.TopLine();
        const bool scrolled =
            HandleEventsUntil([&] { return std::abs(shown.TopLine() - moved) >= 3; });
        EXPECT_TRUE(scrolled) << c.what << ": the mouse held still past the edge scrolled nothing";
        // No events are handled from here to the checks, so the selection, the top line and the
        // caret's line belong to the same moment.
        const auto [start, end] = SelectionOf(shown);
        const int sight = client.bottom / (shown.At(1, 0).y - shown.At(0, 0).y);
        // The selection reaches the line at that edge of what is in sight now.
        const int top = shown.TopLine();
        const auto caretLine = static_cast<int>(
            ::SendMessageW(shown.hwnd(), EM_LINEFROMCHAR, c.below ? end : start, 0));
        if (c.below) {
            EXPECT_EQ(caretLine, top + sight - 1) << c.what;
            EXPECT_EQ(start, anchor) << c.what;
        } else {
            EXPECT_EQ(caretLine, top) << c.what;
            EXPECT_EQ(end, anchor) << c.what;
        }
        c.end(shown);
        testsupport::ProcessEvents();
        // Half a second with neither scrolling nor a change of the selection shows that letting
        // go, losing the focus or losing the mouse has ended the drag.
        const int stopped = shown.TopLine();
        const auto selected = SelectionOf(shown);
        HandleEventsAWhile();
        EXPECT_EQ(shown.TopLine(), stopped) << c.what << ": it scrolled on after the drag ended";
        EXPECT_EQ(SelectionOf(shown), selected) << c.what;
        // Where another window took the mouse, it still has the capture; it is released here so
        // that the next case's clicks reach its own box.
        if (::GetCapture() != nullptr) {
            static_cast<void>(::ReleaseCapture());
        }
    }
}

TEST(ListingView, ADragHeldStillPastTheLeftOrRightScrollsSidewaysAndSelects) {
    const std::string wide(400, '7');
    for (const bool right : {true, false}) {
        ShownBox shown(wide + "\r\n" + wide);
        ASSERT_TRUE(shown.HasBar(WS_HSCROLL));
        // EM_LINESCROLL takes columns in wParam and lines in lParam. Going 200 columns to the
        // right first leaves room to scroll back to the left.
        if (!right) {
            ::SendMessageW(shown.hwnd(), EM_LINESCROLL, 200, 0);
        }
        const RECT client = ClientOf(shown);
        const int cell = shown.At(0, 1).x - shown.At(0, 0).x;
        const POINT from = shown.At(0, 2);
        PostMouse(shown, WM_LBUTTONDOWN, MK_LBUTTON, from);
        testsupport::ProcessEvents();
        const DWORD anchor = SelectionOf(shown).first;
        // The press is on column 2 of what is in sight: character 2 in the unscrolled box, 200 + 2
        // = 202 in the scrolled one.
        EXPECT_EQ(anchor, right ? 2u : 202u);
        PostMouse(shown, WM_MOUSEMOVE, MK_LBUTTON, POINT{right ? client.right + 8 : -8, from.y});
        testsupport::ProcessEvents();
        const int moved = ::GetScrollPos(shown.hwnd(), SB_HORZ);
        const auto [start, end] = SelectionOf(shown);
        EXPECT_TRUE(HandleEventsUntil([&] {
            const int now = ::GetScrollPos(shown.hwnd(), SB_HORZ);
            // The horizontal position counts pixels, so the wait is for three times a cell's
            // width, enough for three more characters to enter the selection.
            return right ? now >= moved + 3 * cell : now <= moved - 3 * cell;
        })) << "the mouse held still past the "
            << (right ? "right" : "left") << " edge scrolled nothing";
        if (right) {
            EXPECT_EQ(SelectionOf(shown).first, anchor);
            EXPECT_GE(SelectionOf(shown).second, end + 3);
        } else {
            EXPECT_EQ(SelectionOf(shown).second, anchor);
            EXPECT_LE(SelectionOf(shown).first + 3, start);
        }
        PostMouse(shown, WM_LBUTTONUP, 0, POINT{-8, from.y});
        testsupport::ProcessEvents();
    }
}

[[nodiscard]] bool InMenuMode() {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return ::GetGUIThreadInfo(::GetCurrentThreadId(), &info) && (info.flags & GUI_INMENUMODE) != 0;
}

// What came up while `open` ran and a little after: where each popup menu stood (each closed
// with Escape), and whether the keyboard was left in a menu with none on screen. No menu within
// two seconds fails the test.
struct MenusSeen {
    std::vector<POINT> menus;
    bool menuModeWithoutMenu = false;
};
// A poll is timed before `open` runs, because opening a menu runs a loop that returns when the
// menu is closed. The poll notes the menu, closes it with Escape and sets itself up again every 20
// ms until `over` is set.
[[nodiscard]] MenusSeen MenusOpenedBy(ShownBox& shown, const std::function<void()>& open) {
    struct Watch {
        MenusSeen seen;
        int pollsUp = 0;
        bool over = false;
        std::function<void()> poll;
    };
    // Shared, because a poll may still be waiting when this function has returned; it then finds
    // `over` set and does nothing.
    auto watch = std::make_shared<Watch>();
    const HWND box = shown.hwnd();
    watch->poll = [watch, box] {
        if (watch->over) {
            return;
        }
        // Escape closes a menu at once: one still up a while later is another.
        if (const HWND menu = ShownMenu()) {
            // A menu is noted at its first look and again at every fifth one, about 100 ms apart,
            // so one that outlasts its Escape counts as a further menu. With none in sight the
            // looks are counted anew.
            if (watch->pollsUp++ % 5 == 0) {
                RECT place{};
                static_cast<void>(::GetWindowRect(menu, &place));
                watch->seen.menus.push_back(POINT{place.left, place.top});
                static_cast<void>(::PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0));
            }
        } else {
            watch->pollsUp = 0;
            // A menu bar that has the keyboard would take the keys of the next case, so menu mode
            // is left here, by Escape and by EndMenu.
            if (InMenuMode()) {
                watch->seen.menuModeWithoutMenu = true;
                static_cast<void>(::PostMessageW(box, WM_KEYDOWN, VK_ESCAPE, 0));
                static_cast<void>(::EndMenu());
            }
        }
        testsupport::Later(20, watch->poll);
    };
    testsupport::Later(20, watch->poll);
    open();
    static_cast<void>(HandleEventsUntil([&] { return !watch->seen.menus.empty(); }));
    HandleEventsAWhile();
    watch->over = true;
    MenusSeen seen = watch->seen;
    // `poll` holds a pointer to the Watch it is a member of. Emptying it breaks that ring, so the
    // Watch can be freed.
    watch->poll = nullptr;
    return seen;
}

TEST(ListingView, TheMenuKeyAndShiftF10OpenTheMenuAtTheCaretOrInTheMiddleOfTheBox) {
    struct Case {
        const char* what;
        std::function<void()> key;
        int caretLine;
        int scrolledBy;
        bool atCaret;
    };
    const auto apps = [] { testsupport::PressVirtualKey(VK_APPS); };
    const auto shiftF10 = [] { testsupport::Press(testsupport::Key::F10, kShift); };
    // Windows itself may make WM_CONTEXTMENU of the key as it is let go, which Wine leaves to
    // the program: here the box is sent it just before the release.
    const auto appsMadeByTheSystem = [] {
        // The replacement has to be a plain function pointer, so the lambda captures nothing and
        // finds the view's own procedure in this static.
        static WNDPROC view = nullptr;
        const HWND focus = ::GetFocus();
        view = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
            focus, GWLP_WNDPROC,
            reinterpret_cast<LONG_PTR>(+[](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
                // The -1 sent with WM_CONTEXTMENU marks a menu asked for by keyboard. The release
                // itself still goes on to the view, which then has two occasions to open a menu,
                // and the test expects one.
                if (message == WM_KEYUP && wParam == VK_APPS) {
                    ::CallWindowProcW(view, hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd),
                                      -1);
                }
                return ::CallWindowProcW(view, hwnd, message, wParam, lParam);
            })));
        testsupport::PressVirtualKey(VK_APPS);
        static_cast<void>(
            ::SetWindowLongPtrW(focus, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(view)));
    };
    const Case cases[] = {
        {"the menu key, the caret in sight", apps, 3, 0, true},
        {"the menu key, the caret scrolled above", apps, 3, 100, false},
        {"the menu key, the caret below what is in sight", apps, 300, 0, false},
        {"the menu key, its menu made by the system", appsMadeByTheSystem, 3, 0, true},
        {"shift+F10, the caret in sight", shiftF10, 205, 200, true},
        {"shift+F10, the caret scrolled above", shiftF10, 3, 200, false},
    };
    for (const Case& c : cases) {
        ShownBox shown(LongListing(400));
        const auto caret = static_cast<WPARAM>(
            ::SendMessageW(shown.hwnd(), EM_LINEINDEX, static_cast<WPARAM>(c.caretLine), 0) + 12);
        ::SendMessageW(shown.hwnd(), EM_SETSEL, caret, static_cast<LPARAM>(caret));
        ::SendMessageW(shown.hwnd(), EM_LINESCROLL, 0, -1000);
        ::SendMessageW(shown.hwnd(), EM_LINESCROLL, 0, c.scrolledBy);
        POINT expected{};
        if (c.atCaret) {
            const auto at =
                static_cast<DWORD>(::SendMessageW(shown.hwnd(), EM_POSFROMCHAR, caret, 0));
            const int line = shown.At(1, 0).y - shown.At(0, 0).y;
            expected = POINT{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at)) + line};
        } else {
            const RECT client = ClientOf(shown);
            expected = POINT{client.right / 2, client.bottom / 2};
        }
        static_cast<void>(::ClientToScreen(shown.hwnd(), &expected));
        const MenusSeen seen = MenusOpenedBy(shown, c.key);
        ASSERT_EQ(seen.menus.size(), 1u) << c.what << ": not one menu came up";
        EXPECT_EQ(seen.menus.front().x, expected.x) << c.what;
        EXPECT_EQ(seen.menus.front().y, expected.y) << c.what;
        EXPECT_FALSE(seen.menuModeWithoutMenu) << c.what << ": the key led on to a menu bar";
        EXPECT_EQ(SelectionOf(shown),
                  std::make_pair(static_cast<DWORD>(caret), static_cast<DWORD>(caret)))
            << c.what;
    }
}

TEST(ListingView, CtrlDeleteTakesTheRestOfTheLineAndOneUndoBringsItBack) {
    const std::string text = "00400000  4D 5A 90\r\n00400010  01";
    struct Case {
        const char* what;
        DWORD anchor;
        DWORD caret;
        UINT key;
        Modifiers held;
        std::string after;
        std::string clipboard;
    };
    const Case cases[] = {
        {"ctrl+delete inside a line", 10, 10, VK_DELETE, kCtrl, "00400000  \r\n00400010  01",
         "kept"},
        {"ctrl+delete at a line's end keeps the break", 18, 18, VK_DELETE, kCtrl, text, "kept"},
        {"ctrl+delete on the last line", 30, 30, VK_DELETE, kCtrl,
         "00400000  4D 5A 90\r\n00400010  ", "kept"},
        {"ctrl+delete with a selection deletes it", 10, 12, VK_DELETE, kCtrl,
         "00400000   5A 90\r\n00400010  01", "kept"},
        {"delete takes a character",
         10,
         10,
         VK_DELETE,
         {},
         "00400000  D 5A 90\r\n00400010  01",
         "kept"},
        {"shift+delete cuts the selection", 10, 12, VK_DELETE, kShift,
         "00400000   5A 90\r\n00400010  01", "4D"},
        {"shift+delete with no selection does nothing", 10, 10, VK_DELETE, kShift, text, "kept"},
        {"ctrl+shift+delete cuts the selection", 10, 12, VK_DELETE,
         Modifiers{.shift = true, .ctrl = true}, "00400000   5A 90\r\n00400010  01", "4D"},
        {"ctrl+backspace takes one character", 12, 12, VK_BACK, kCtrl,
         "00400000  4 5A 90\r\n00400010  01", "kept"},
    };
    for (const Case& c : cases) {
        ShownBox shown(text);
        testsupport::SetClipboard("kept");
        ::SendMessageW(shown.hwnd(), EM_SETSEL, c.anchor, c.caret);
        testsupport::PressVirtualKey(c.key, c.held);
        EXPECT_EQ(shown.box.Text(), c.after) << c.what;
        EXPECT_EQ(testsupport::ClipboardText(), c.clipboard) << c.what;
        // Where the text is unchanged there is no edit to undo. Elsewhere one Ctrl+Z has to bring
        // back all that was taken, and a second does the edit again, since an undo can itself be
        // undone.
        if (c.after != text) {
            testsupport::Press({testsupport::Key::Letter, kCtrl, "z"});
            EXPECT_EQ(shown.box.Text(), text) << c.what << ", undone";
            testsupport::Press({testsupport::Key::Letter, kCtrl, "z"});
            EXPECT_EQ(shown.box.Text(), c.after) << c.what << ", undone twice";
        }
    }
}

}  // namespace

namespace {

// The WinEvents that the view raises, as a screen reader's hook sees them.
class SeenWinEvents {
public:
    // The range from location to text selection events takes in the value changes that lie between
    // them, and thread 0 means all threads of this process. The view and the list are static
    // because the callback gets no pointer of the caller's, so one object at a time can listen.
    explicit SeenWinEvents(HWND view)
        : hook_(::SetWinEventHook(EVENT_OBJECT_LOCATIONCHANGE, EVENT_OBJECT_TEXTSELECTIONCHANGED,
                                  nullptr, Note, ::GetCurrentProcessId(), 0,
                                  WINEVENT_OUTOFCONTEXT)) {
        EXPECT_NE(hook_, nullptr);
        view_ = view;
        seen_.clear();
    }
    ~SeenWinEvents() {
        static_cast<void>(::UnhookWinEvent(hook_));
        view_ = nullptr;
    }
    SeenWinEvents(const SeenWinEvents&) = delete;
    SeenWinEvents& operator=(const SeenWinEvents&) = delete;

    // How many of each kind came since the last look.
    [[nodiscard]] std::vector<std::string> Taken() {
        testsupport::ProcessEvents();
        return std::exchange(seen_, {});
    }

private:
    static void CALLBACK Note(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG, DWORD,
                              DWORD) {
        if (hwnd != view_) {
            return;
        }
        const char* kind =
            event == EVENT_OBJECT_VALUECHANGE && object == OBJID_CLIENT            ? "text"
            : event == EVENT_OBJECT_TEXTSELECTIONCHANGED && object == OBJID_CLIENT ? "selection"
            : event == EVENT_OBJECT_LOCATIONCHANGE && object == OBJID_CARET        ? "caret"
                                                                                   : nullptr;
        // A kind that follows itself is noted once: two caret events and a text event give
        // "caret", "text". The lists that tests expect thus tell the order of the kinds, not the
        // number of events.
        if (kind != nullptr && (seen_.empty() || seen_.back() != kind)) {
            seen_.emplace_back(kind);
        }
    }

    HWINEVENTHOOK hook_;
    static inline HWND view_ = nullptr;
    static inline std::vector<std::string> seen_;
};

using Kinds = std::vector<std::string>;

// A screen reader follows the text, the selection and the caret by their WinEvents.
TEST(ListingView, RaisesTheWinEventsOfItsTextSelectionAndCaret) {
    const struct {
        const char* what;
        std::function<void(ShownBox&)> act;
        Kinds kinds;
    } cases[] = {
        {"a typed digit", [](ShownBox&) { testsupport::Type("f"); }, {"caret", "text"}},
        {"a caret move", [](ShownBox&) { testsupport::PressVirtualKey(VK_LEFT); }, {"caret"}},
        {"a selection",
         [](ShownBox&) { testsupport::PressVirtualKey(VK_LEFT, kShift); },
         {"caret", "selection"}},
        {"a selection by the mouse",
         [](ShownBox& shown) { testsupport::Drag(shown.box, shown.At(0, 10), shown.At(0, 12)); },
         {"caret", "selection"}},
        {"a paste",
         [](ShownBox&) {
             testsupport::SetClipboard("EE");
             testsupport::Press({testsupport::Key::Letter, kCtrl, "v"});
         },
         {"caret", "text"}},
        {"a deletion undone",
         [](ShownBox&) {
             // Two edits, so caret and text come twice: for the Backspace and for the undo, which
             // ends with a change of the selection as well.
             testsupport::Press(testsupport::Key::Backspace);
             testsupport::Press({testsupport::Key::Letter, kCtrl, "z"});
         },
         {"caret", "text", "caret", "text", "selection"}},
        {"set anew", [](ShownBox& shown) { shown.box.SetText("AB"); }, {"caret", "text"}},
        {"appended to", [](ShownBox& shown) { shown.box.Append("77 "); }, {"text"}},
    };
    for (const auto& c : cases) {
        ShownBox shown("0040  4D 5A");
        testsupport::PressVirtualKey(VK_END);
        SeenWinEvents events(shown.hwnd());
        c.act(shown);
        EXPECT_EQ(events.Taken(), c.kinds) << c.what;
    }
}

// A dump written into the hidden view is told once, when the view shows its listing.
TEST(ListingView, RaisesOneWinEventForADumpWrittenWhileHidden) {
    ShownBox shown("0040  4D 5A");
    SeenWinEvents events(shown.hwnd());
    const std::string hex = "4D5A9000";
    shown.box.SetVisible(false);
    // Clearing, starting the dump, its four steps and dropping the break all change the hidden
    // text, and none of it may be heard before the view is shown.
    shown.box.Clear();
    shown.box.BeginDump(hex, 0x00400000, 8);
    for (std::size_t byte = 1; byte <= 4; ++byte) {
        shown.box.SetDumpWritten(byte);
    }
    shown.box.DropOpeningBreak();
    EXPECT_EQ(events.Taken(), Kinds{}) << "told while hidden";
    shown.box.SetVisible(true);
    EXPECT_EQ(events.Taken(), Kinds{"text"});
}

}  // namespace

namespace {

// The view at each DPI its window is given: its font, its lines, its caret, a click and its
// scrolling all follow.
TEST(ListingView, FollowsItsWindowsDpi) {
    std::string lines;
    for (int line = 0; line < 200; ++line) {
        lines += (line == 0 ? "" : "\r\n") + std::to_string(10000000 + line) + "  00 11 22";
    }
    for (const UINT dpi : {96u, 120u, 144u, 192u}) {
        ShownBox shown(lines);
        const HWND top = ::GetAncestor(shown.hwnd(), GA_ROOT);
        // The message is sent by hand with the window's present frame as the suggested place, so
        // the DPI changes while the window is asked to keep its size.
        RECT frame{};
        ASSERT_TRUE(::GetWindowRect(top, &frame));
        ::SendMessageW(top, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&frame));
        testsupport::ProcessEvents();

        LOGFONTW font{};
        ASSERT_NE(
            ::GetObjectW(reinterpret_cast<HGDIOBJ>(::SendMessageW(shown.hwnd(), WM_GETFONT, 0, 0)),
                         sizeof(font), &font),
            0);
        // 14.25 points make 19 pixels at 96 DPI, 23.75 and so 24 at 120, 28.5 and so 29 at 144,
        // and 38 at 192. A negative lfHeight gives the height of the characters, without internal
        // leading.
        EXPECT_EQ(font.lfHeight, -std::lround(14.25 * dpi / 72)) << dpi;
        const int lineHeight = shown.At(1, 0).y - shown.At(0, 0).y;
        EXPECT_EQ(PositionOf(shown.hwnd(), 20).y - PositionOf(shown.hwnd(), 0).y, lineHeight)
            << dpi << ": lines one line's height apart";
        EXPECT_GE(lineHeight, -font.lfHeight) << dpi;

        // A click on a character puts the caret before it, and the caret stands there, as tall
        // as a line.
        testsupport::ClickAt(shown.box, shown.At(1, 13));
        DWORD caret = 0;
        ::SendMessageW(shown.hwnd(), EM_GETSEL, 0, reinterpret_cast<LPARAM>(&caret));
        EXPECT_EQ(caret, 33u) << dpi;
        POINT caretAt{};
        ASSERT_TRUE(::GetCaretPos(&caretAt));
        const POINT expected = PositionOf(shown.hwnd(), 33);
        EXPECT_EQ(caretAt.x, expected.x) << dpi;
        EXPECT_EQ(caretAt.y, expected.y) << dpi;
        GUITHREADINFO thread{};
        thread.cbSize = sizeof(thread);
        ASSERT_TRUE(::GetGUIThreadInfo(::GetCurrentThreadId(), &thread));
        EXPECT_EQ(thread.rcCaret.bottom - thread.rcCaret.top, lineHeight) << dpi;

        // The end of the text brings its last line to the bottom of the box.
        testsupport::PressVirtualKey(VK_END, kCtrl);
        RECT client{};
        ASSERT_TRUE(::GetClientRect(shown.hwnd(), &client));
        // The division gives the whole lines that fit: 300 pixels with lines of 19 hold 15, and
        // the top line is then to be 185.
        EXPECT_EQ(shown.TopLine(), 200 - client.bottom / lineHeight) << dpi;
    }
}

}  // namespace
