/*
 * Converts between UTF-8 and the UTF-16 of the Windows API and reads a window's text by message;
 * each conversion asks for the length first, then fills a string of exactly that size.
 */
#include <string>

#include "win32/native.h"

namespace toolkit::win32 {

std::wstring Wide(std::string_view utf8) {
    // The API fails on a length of zero, so empty text is answered here.
    if (utf8.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    static_cast<void>(::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length));
    return wide;
}

std::string Utf8(std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    const int size = static_cast<int>(wide.size());
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    static_cast<void>(::WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, utf8.data(), length,
                                            nullptr, nullptr));
    return utf8;
}

std::wstring TextOf(HWND hwnd) {
    const auto length = static_cast<int>(::SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
    // One unit more, as WM_GETTEXT counts and writes the terminating null; "abc" asks for 4, and
    // the resize below keeps the 3 copied.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const auto copied = ::SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(length + 1),
                                       reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

}  // namespace toolkit::win32
