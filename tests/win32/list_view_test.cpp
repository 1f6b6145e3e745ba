// The list view's rows at each DPI its window is given: as tall as the font they are drawn in,
// and showing all that the font draws of their text.

#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "driver.h"
#include "frm_memory_map_layout.h"
#include "list_view.h"
#include "win32/native.h"
#include "window.h"

namespace {

using toolkit::win32::HwndOf;

constexpr const wchar_t* kName = L"C:\\windows\\system32\\c_1252.nls";

// The rows of pixels, from the top of `height`, in which `ink` tells of a stroke somewhere.
[[nodiscard]] std::vector<bool> InkedRows(int width, int height,
                                          const std::function<bool(int, int)>& ink) {
    std::vector<bool> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width && !rows[y]; ++x) {
            rows[y] = ink(x, y);
        }
    }
    return rows;
}

// How many rows of pixels the font inks for `text`, drawn on its own with nothing to clip it.
[[nodiscard]] int RowsTheFontInks(HFONT font, const wchar_t* text) {
    const HDC screen = ::GetDC(nullptr);
    const HDC memory = ::CreateCompatibleDC(screen);
    constexpr int kWidth = 600;
    constexpr int kHeight = 80;
    const HBITMAP bitmap = ::CreateCompatibleBitmap(screen, kWidth, kHeight);
    const HGDIOBJ previousBitmap = ::SelectObject(memory, bitmap);
    const HGDIOBJ previousFont = ::SelectObject(memory, font);
    const RECT all{0, 0, kWidth, kHeight};
    static_cast<void>(::FillRect(memory, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH))));
    static_cast<void>(::TextOutW(memory, 0, 0, text, static_cast<int>(std::wcslen(text))));
    const std::vector<bool> rows = InkedRows(kWidth, kHeight, [memory](int x, int y) {
        return ::GetPixel(memory, x, y) != RGB(255, 255, 255);
    });
    static_cast<void>(::SelectObject(memory, previousFont));
    static_cast<void>(::SelectObject(memory, previousBitmap));
    static_cast<void>(::DeleteObject(bitmap));
    static_cast<void>(::DeleteDC(memory));
    static_cast<void>(::ReleaseDC(nullptr, screen));
    return static_cast<int>(std::count(rows.begin(), rows.end(), true));
}

// A row is at least as tall as the font the list was given at its window's DPI (its ascent and
// descent, and the leading the font asks between lines), and shows every row of pixels the font
// inks for its text: an underscore at the foot of a file name included.
TEST(ListView, ARowIsAsTallAsItsFontAtEveryDpi) {
    for (const UINT dpi : {96u, 144u}) {
        toolkit::Window window{"list", 9000, 3000};
        toolkit::ListView list{window,
                               {"list", 0, 0, 9000, 3000, 0},
                               {{"名前", 7000, false}, {"大きさ", 1500, true}},
                               view::memory_map_layout::kRowFont};
        list.SetRows({{toolkit::win32::Utf8(kName), "1"}});
        window.Show();
        const HWND top = HwndOf(window);
        RECT frame{};
        ASSERT_TRUE(::GetWindowRect(top, &frame));
        ::SendMessageW(top, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&frame));
        testsupport::ProcessEvents();

        const toolkit::win32::OwnedFont wanted =
            toolkit::win32::JapaneseFont(view::memory_map_layout::kRowFont, dpi);
        const HWND hwnd = HwndOf(list);
        const HDC dc = ::GetDC(hwnd);
        const HGDIOBJ previous = ::SelectObject(dc, wanted.get());
        TEXTMETRICW metrics{};
        ASSERT_TRUE(::GetTextMetricsW(dc, &metrics));
        static_cast<void>(::SelectObject(dc, previous));
        static_cast<void>(::ReleaseDC(hwnd, dc));
        RECT row{};
        row.left = LVIR_BOUNDS;
        ASSERT_TRUE(::SendMessageW(hwnd, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&row)));
        EXPECT_GE(row.bottom - row.top, metrics.tmHeight + metrics.tmExternalLeading)
            << dpi << " DPI";

        const testsupport::ShownImage shown = testsupport::ShownPixels(list, true);
        // The list's client area stands inside its frame; the row is read from the frame's top.
        POINT origin{0, 0};
        ASSERT_TRUE(::ClientToScreen(hwnd, &origin));
        RECT place{};
        ASSERT_TRUE(::GetWindowRect(hwnd, &place));
        const int left = origin.x - place.left;
        const int rowTop = origin.y - place.top + row.top;
        ASSERT_LE(rowTop + (row.bottom - row.top), shown.height);
        const auto background = shown.pixels[static_cast<std::size_t>(rowTop * shown.width + left)];
        // The first column's cell, where the name stands.
        RECT cell{};
        cell.left = LVIR_LABEL;
        ASSERT_TRUE(::SendMessageW(hwnd, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&cell)));
        const std::vector<bool> inked =
            InkedRows(cell.right - cell.left, row.bottom - row.top, [&](int x, int y) {
                const auto at = (rowTop + y) * shown.width + left + cell.left + x;
                return shown.pixels[static_cast<std::size_t>(at)] != background;
            });
        EXPECT_EQ(std::count(inked.begin(), inked.end(), true),
                  RowsTheFontInks(wanted.get(), kName))
            << dpi << " DPI: rows of pixels the row shows of its text";
    }
}

}  // namespace
