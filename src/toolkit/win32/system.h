#pragma once

// Calls into user32 that only newer Windows has, looked up at run time so that the program
// still starts where they are missing.

#include <windows.h>

namespace toolkit::win32 {

// The function `name` of the system module `module`, or nullptr where it does not exist.
template <class Function>
[[nodiscard]] Function SystemFunction(const wchar_t* module, const char* name) {
    const HMODULE loaded = ::GetModuleHandleW(module);
    if (loaded == nullptr) {
        return nullptr;
    }
    // The detour through a plain function pointer keeps -Wcast-function-type quiet.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(loaded, name)));
}

}  // namespace toolkit::win32
