/*
 * Converts bytes in the code page named by ansiCodePage to UTF-8 through UTF-16, since the Windows
 * calls translate only to and from wide text. A name that is no code page and bytes that do not
 * belong to it both become a runtime_error.
 */
#include <windows.h>

#include <stdexcept>

#include "fake_services.h"

namespace testsupport {

namespace {

// Turns an iconv-style name into the number Windows wants: "CP932" gives 932.
[[nodiscard]] UINT CodePage(const std::string& name) {
    if (name == "UTF-8") {
        return CP_UTF8;
    }
    if (name.rfind("CP", 0) != 0) {
        throw std::runtime_error("no converter for " + name);
    }
    return static_cast<UINT>(std::stoul(name.substr(2)));
}

}  // namespace

std::string FakeServices::AnsiToText(std::string_view bytes) {
    // MultiByteToWideChar answers 0 for a zero length, which would be taken for bad bytes below.
    if (bytes.empty()) {
        return {};
    }
    const UINT codePage = CodePage(ansiCodePage);
    const int length = static_cast<int>(bytes.size());
    std::wstring wide(bytes.size(), L'\0');
    // MB_ERR_INVALID_CHARS makes malformed bytes fail with 0 instead of being replaced unnoticed.
    const int wideLength = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(),
                                                 length, wide.data(), length);
    if (wideLength == 0) {
        throw std::runtime_error("bytes not in " + ansiCodePage);
    }
    std::string text(4 * bytes.size(), '\0');
    const int textLength = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, text.data(),
                                                 static_cast<int>(text.size()), nullptr, nullptr);
    text.resize(static_cast<std::size_t>(textLength));
    return text;
}

}  // namespace testsupport
