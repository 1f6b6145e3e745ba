// The Win32 listing view's own behaviours, which the system's edit box used to give: caret and
// selection by mouse and keys, the clipboard, scrolling, and its text for screen readers.

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "driver.h"
#include "driver_win32.h"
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

constexpr toolkit::Font kFont{"ＭＳ ゴシック", 14.25, toolkit::Pitch::Fixed};
constexpr Modifiers kCtrl{.ctrl = true};
constexpr Modifiers kShift{.shift = true};

struct ShownBox {
    explicit ShownBox(std::string_view text) {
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
    // The middle of the left half of a character cell, so that the nearest edge is its left.
    [[nodiscard]] POINT At(int line, int column) const {
        const HDC dc = ::GetDC(hwnd());
        const HGDIOBJ previous =
            ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(hwnd(), WM_GETFONT, 0, 0)));
        TEXTMETRICW metrics{};
        static_cast<void>(::GetTextMetricsW(dc, &metrics));
        SIZE digit{};
        static_cast<void>(::GetTextExtentPoint32W(dc, L"0", 1, &digit));
        static_cast<void>(::SelectObject(dc, previous));
        static_cast<void>(::ReleaseDC(hwnd(), dc));
        return POINT{column * digit.cx + digit.cx / 4,
                     line * metrics.tmHeight + metrics.tmHeight / 2};
    }
    [[nodiscard]] int TopLine() const { return ::GetScrollPos(hwnd(), SB_VERT); }
    [[nodiscard]] bool HasBar(LONG bar) const {
        return (::GetWindowLongW(hwnd(), GWL_STYLE) & bar) != 0;
    }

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
    testsupport::SetClipboard("");
    testsupport::Press({testsupport::Key::Letter, kCtrl, "c"});
    return testsupport::ClipboardText();
}

constexpr const char* kListing = "00400000  4D 5A 90\r\n00400010  01 02 03\r\n00400020  AA BB CC";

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
        {"escape does nothing", {home, {VK_ESCAPE, {}}}, "", "0123\r\n4567\r\n89AB"},
        {"enter is swallowed by the hook", {home, {VK_RETURN, {}}}, "", "0123\r\n4567\r\n89AB"},
        {"other characters are swallowed", {home}, "xyz -", "0123\r\n4567\r\n89AB"},
    };
    for (const Case& c : cases) {
        ShownBox shown("0123\r\n4567\r\n89AB");
        PressKeys(c.keys);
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
        testsupport::PressVirtualKey(VK_END, kCtrl);
        testsupport::SetClipboard("x-1");
        PressKeys(c.keys);
        EXPECT_EQ(shown.box.Text(), c.after) << c.what;
        EXPECT_EQ(testsupport::ClipboardText(), c.clipboard) << c.what;
    }
}

// Counts what the clipboard asks the view to make.
LRESULT CALLBACK CountRenders(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR count) {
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
    EXPECT_EQ(renders, 1);

    // A change of the text after the copy leaves what was copied.
    testsupport::SetClipboard("");
    testsupport::Press({testsupport::Key::Letter, kCtrl, "c"});
    testsupport::PressVirtualKey(VK_HOME, kCtrl);
    testsupport::Type("f");
    EXPECT_EQ(testsupport::ClipboardText(), listing);
    EXPECT_EQ(shown.box.Text(), "F" + listing);
    ASSERT_TRUE(::RemoveWindowSubclass(shown.hwnd(), CountRenders, 1));
}

// Ending the program gives the clipboard a long copy that it would otherwise have asked for
// later, from a program no longer there.
TEST(ListingViewDeathTest, ALongCopyOutlivesTheEndOfTheProgram) {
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

TEST(ListingView, ItsTextIsReadableThroughWindowText) {
    ShownBox shown("ダンプ\r\nリスト");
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
    testsupport::Wheel(shown.box, -2);
    EXPECT_EQ(shown.TopLine(), 6);
    testsupport::Wheel(shown.box, 1);
    EXPECT_EQ(shown.TopLine(), 3);
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(::GetScrollInfo(shown.hwnd(), SB_VERT, &info));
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
    EXPECT_EQ(client.bottom, frame.bottom - frame.top - 2 * ::GetSystemMetrics(SM_CYEDGE));
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(::GetScrollInfo(hwnd, SB_VERT, &info));
    EXPECT_GE(info.nPage, 15u);
}

}  // namespace
