#include <array>
#include <cmath>

#include "win32/native.h"
#include "win32/system.h"

namespace toolkit::win32 {

namespace {

int CALLBACK NoteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// Whether the system has `face` with Japanese characters.
[[nodiscard]] bool HasJapaneseFace(const std::wstring& face) {
    if (face.empty() || face.size() >= LF_FACESIZE) {
        return false;
    }
    LOGFONTW wanted{};
    wanted.lfCharSet = SHIFTJIS_CHARSET;
    face.copy(wanted.lfFaceName, face.size());
    bool found = false;
    const HDC screen = ::GetDC(nullptr);
    static_cast<void>(
        ::EnumFontFamiliesExW(screen, &wanted, NoteFace, reinterpret_cast<LPARAM>(&found), 0));
    static_cast<void>(::ReleaseDC(nullptr, screen));
    return found;
}

// The face asked for, else a Japanese face of the same pitch that is there: the same faces
// under their other names, then those of Debian's IPA and Noto packages that Wine finds. With
// none of them GDI's own mapper picks a face by character set and pitch.
[[nodiscard]] std::wstring JapaneseFace(const std::wstring& face, Pitch pitch) {
    static constexpr std::array<const wchar_t*, 4> kFixed = {
        L"MS Gothic", L"IPAGothic", L"IPAゴシック", L"Noto Sans Mono CJK JP"};
    static constexpr std::array<const wchar_t*, 4> kVariable = {
        L"MS PGothic", L"IPAPGothic", L"IPAPゴシック", L"Noto Sans CJK JP"};
    if (HasJapaneseFace(face)) {
        return face;
    }
    for (const wchar_t* standIn : pitch == Pitch::Fixed ? kFixed : kVariable) {
        if (HasJapaneseFace(standIn)) {
            return standIn;
        }
    }
    return face;
}

[[nodiscard]] OwnedFont CreateJapanese(const std::wstring& face, LONG height, Pitch pitch) {
    const DWORD family =
        (pitch == Pitch::Fixed ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS);
    return OwnedFont(::CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                   SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                   DEFAULT_QUALITY, family, JapaneseFace(face, pitch).c_str()));
}

}  // namespace

OwnedFont JapaneseFont(const Font& font, UINT dpi) {
    const auto height = -static_cast<LONG>(std::lround(font.points * dpi / 72.0));
    return CreateJapanese(Wide(font.face), height, font.pitch);
}

OwnedFont DefaultFont(UINT dpi) {
    using ForDpi = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    const auto forDpi = SystemFunction<ForDpi>(L"user32.dll", "SystemParametersInfoForDpi");
    const bool got =
        forDpi != nullptr
            ? forDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, dpi) != FALSE
            : ::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0) !=
                  FALSE;
    LOGFONTW& message = metrics.lfMessageFont;
    if (!got) {
        message.lfHeight = -static_cast<LONG>(std::lround(9.0 * dpi / 72.0));
    }
    // The system's message font where it has Japanese (as on Japanese Windows), else a
    // Japanese face of the same size, so that the captions show.
    if (got && HasJapaneseFace(message.lfFaceName)) {
        message.lfCharSet = SHIFTJIS_CHARSET;
        return OwnedFont(::CreateFontIndirectW(&message));
    }
    return CreateJapanese(L"ＭＳ Ｐゴシック", message.lfHeight, Pitch::Variable);
}

}  // namespace toolkit::win32
