#include "win32/key_hook_filter.h"

#include <windows.h>

#include <commctrl.h>
#include <imm.h>

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "win32/native.h"
#include "win32/subclass.h"

namespace toolkit::win32 {

namespace {

[[nodiscard]] bool Held(int key) {
    return ::GetKeyState(key) < 0;
}

[[nodiscard]] bool FromKey(LPARAM keyData, UINT key) {
    return ((keyData >> 16) & 0xFF) == ::MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
}

// The code a character message types, or nothing for one that passes by: the editing
// shortcuts (copy, paste, select all, undo...) come as control characters. Backspace and Enter
// count whatever is held; with Ctrl they come as DEL and LF. Ctrl+H, Ctrl+I, Ctrl+J and Ctrl+M
// type backspace, tab, line feed and carriage return, which the boxes would act upon as on any
// typed character, so they are typed characters too. The edit box inserts every other
// character whatever is held, Ctrl included, so each of those is typed.
[[nodiscard]] std::optional<int> TypedCharacter(WPARAM character, LPARAM keyData) {
    if ((character == 8 || character == 0x7F) && FromKey(keyData, VK_BACK)) {
        return kBackspace;
    }
    if ((character == '\r' || character == '\n') && FromKey(keyData, VK_RETURN)) {
        return kEnter;
    }
    const bool typing =
        character == 8 || character == '\t' || character == '\n' || character == '\r';
    if (typing && !FromKey(keyData, VK_TAB)) {
        return static_cast<int>(character);
    }
    if (character < 0x20 || character == 0x7F) {
        return std::nullopt;
    }
    return static_cast<int>(character);
}

// The edit box deletes nothing for a Backspace typed with Ctrl held, as from Ctrl+H or
// Ctrl+Backspace; the one a hook lets through is typed with Ctrl let go, as the key alone.
class CtrlLetGo {
public:
    CtrlLetGo() {
        static_cast<void>(::GetKeyboardState(held_));
        BYTE state[256];
        std::copy(std::begin(held_), std::end(held_), std::begin(state));
        state[VK_CONTROL] = state[VK_LCONTROL] = state[VK_RCONTROL] = 0;
        static_cast<void>(::SetKeyboardState(state));
    }
    ~CtrlLetGo() { static_cast<void>(::SetKeyboardState(held_)); }
    CtrlLetGo(const CtrlLetGo&) = delete;
    CtrlLetGo& operator=(const CtrlLetGo&) = delete;

private:
    BYTE held_[256] = {};
};

// Types `code` into the box as a character of its own.
LRESULT Insert(HWND hwnd, int code, LPARAM keyData) {
    if (code == kBackspace && Held(VK_CONTROL)) {
        const CtrlLetGo letGo;
        return ::DefSubclassProc(hwnd, WM_CHAR, static_cast<WPARAM>(code), keyData);
    }
    if (code <= 0xFFFF) {
        return ::DefSubclassProc(hwnd, WM_CHAR, static_cast<WPARAM>(code), keyData);
    }
    const int beyond = code - 0x10000;
    ::DefSubclassProc(hwnd, WM_CHAR, static_cast<WPARAM>(0xD800 + (beyond >> 10)), keyData);
    return ::DefSubclassProc(hwnd, WM_CHAR, static_cast<WPARAM>(0xDC00 + (beyond & 0x3FF)),
                             keyData);
}

LRESULT Typed(NativeControl& control, HWND hwnd, UINT message, WPARAM character, LPARAM keyData) {
    // A character beyond the BMP comes as two halves; it has no one code, so the hook sees it
    // as composed text, whole.
    if (character >= 0xD800 && character <= 0xDBFF) {
        control.pendingHighSurrogate = static_cast<wchar_t>(character);
        return 0;
    }
    if (character >= 0xDC00 && character <= 0xDFFF) {
        const wchar_t high = std::exchange(control.pendingHighSurrogate, L'\0');
        const int replaced = control.keyHook(kComposedText);
        if (replaced == kComposedText && high != L'\0') {
            ::DefSubclassProc(hwnd, WM_CHAR, high, keyData);
            return ::DefSubclassProc(hwnd, WM_CHAR, character, keyData);
        }
        return replaced != 0 && replaced != kComposedText ? Insert(hwnd, replaced, keyData) : 0;
    }
    // An input method's text types no control character, as no key of it is pressed.
    if (message == WM_IME_CHAR && (character < 0x20 || character == 0x7F)) {
        return 0;
    }
    const std::optional<int> code = TypedCharacter(character, keyData);
    if (!code) {
        // Ctrl+A selects all, as on Windows 10; older edit boxes (and Wine's) leave it out.
        if (character == 1 && Held(VK_CONTROL) && !Held(VK_MENU)) {
            ::SendMessageW(hwnd, EM_SETSEL, 0, -1);
            return 0;
        }
        return ::DefSubclassProc(hwnd, message, character, keyData);
    }
    const int replaced = control.keyHook(*code);
    return replaced != 0 ? Insert(hwnd, replaced, keyData) : 0;
}

LRESULT KeyHookProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR data) {
    auto& control = *reinterpret_cast<NativeControl*>(data);
    switch (message) {
        case WM_GETDLGCODE: {
            // Enter goes to the box and its hook, not to the dialog manager.
            const LRESULT code = ::DefSubclassProc(hwnd, message, wParam, lParam);
            const auto* pending = reinterpret_cast<const MSG*>(lParam);
            const bool enter = pending != nullptr && pending->message == WM_KEYDOWN &&
                               pending->wParam == VK_RETURN;
            return enter ? code | DLGC_WANTALLKEYS : code;
        }
        case WM_SYSCHAR:
            // Alt and a menu's access key open that menu rather than type.
            if (IsMenuAccessKey(::GetAncestor(hwnd, GA_ROOT), static_cast<wchar_t>(wParam))) {
                break;
            }
            return Typed(control, hwnd, message, wParam, lParam);
        case WM_CHAR:
        case WM_IME_CHAR:
            // An input method's text comes as WM_IME_CHAR: it goes through the hook here
            // rather than trust the box to make WM_CHAR of it.
            return Typed(control, hwnd, message, wParam, lParam);
        case WM_SYSKEYDOWN:
            // Alt+Backspace would undo in the box itself, around the hook; its character still
            // comes to the hook.
            if (wParam == VK_BACK) {
                return 0;
            }
            break;
        default:
            break;
    }
    return ::DefSubclassProc(hwnd, message, wParam, lParam);
}

}  // namespace

void InstallKeyHook(NativeControl& control, KeyHook hook) {
    control.keyHook = std::move(hook);
    static_cast<void>(::ImmAssociateContextEx(control.hwnd, nullptr, 0));
    InstallSubclass<KeyHookProc>(control.hwnd, SubclassId::KeyHook,
                                 reinterpret_cast<DWORD_PTR>(&control));
}

}  // namespace toolkit::win32
