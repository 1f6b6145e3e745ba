/*
 * Makes large GlobalAlloc calls of the running program fail by swapping one pointer in its import
 * table. The constructor finds the entry, keeps the pointer it held, sets the shared atomics and
 * then writes in Refusing, which refuses and counts a request or passes it on; the destructor
 * writes the kept pointer back. Limit, count and kept function are one set for the whole process,
 * so two objects must not overlap. Calls that DLLs make go through their own tables and are
 * unaffected.
 */
#include "failing_global_alloc.h"

#include <windows.h>

#include <atomic>
#include <cstring>

namespace testsupport {

namespace {

using GlobalAllocFunction = HGLOBAL(WINAPI*)(UINT, SIZE_T);

std::atomic<GlobalAllocFunction> passOn{nullptr};
std::atomic<std::size_t> refusedFrom{0};
std::atomic<int> refused{0};

HGLOBAL WINAPI Refusing(UINT flags, SIZE_T bytes) {
    // The limit itself is refused: with 100, a request for 100 bytes fails and one for 99 is
    // passed on.
    if (bytes >= refusedFrom.load()) {
        refused.fetch_add(1);
        ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return passOn.load()(flags, bytes);
}

template <class T>
[[nodiscard]] T* At(HMODULE module, DWORD offset) {
    return reinterpret_cast<T*>(reinterpret_cast<BYTE*>(module) + offset);
}

// The entry of this program's import table through which it calls kernel32's GlobalAlloc.
[[nodiscard]] void** GlobalAllocSlot() {
    const HMODULE program = ::GetModuleHandleW(nullptr);
    const auto* dos = At<IMAGE_DOS_HEADER>(program, 0);
    const auto* headers = At<IMAGE_NT_HEADERS>(program, static_cast<DWORD>(dos->e_lfanew));
    const IMAGE_DATA_DIRECTORY& imports =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) {
        return nullptr;
    }
    for (auto* library = At<IMAGE_IMPORT_DESCRIPTOR>(program, imports.VirtualAddress);
         library->Name != 0; ++library) {
        // The loader overwrites FirstThunk's entries with addresses, so the names are read from
        // OriginalFirstThunk; the two arrays run in step.
        if (::lstrcmpiA(At<char>(program, library->Name), "kernel32.dll") != 0 ||
            library->OriginalFirstThunk == 0) {
            continue;
        }
        auto* names = At<IMAGE_THUNK_DATA>(program, library->OriginalFirstThunk);
        auto* slots = At<IMAGE_THUNK_DATA>(program, library->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
                continue;
            }
            const auto* name =
                At<IMAGE_IMPORT_BY_NAME>(program, static_cast<DWORD>(names->u1.AddressOfData));
            if (std::strcmp(reinterpret_cast<const char*>(name->Name), "GlobalAlloc") == 0) {
                return reinterpret_cast<void**>(&slots->u1.Function);
            }
        }
    }
    return nullptr;
}

// Writes `value` into the import table, which the loader left read-only.
[[nodiscard]] bool Write(void** slot, void* value) {
    DWORD previous = 0;
    if (!::VirtualProtect(slot, sizeof(*slot), PAGE_READWRITE, &previous)) {
        return false;
    }
    *slot = value;
    static_cast<void>(::VirtualProtect(slot, sizeof(*slot), previous, &previous));
    return true;
}

}  // namespace

FailingGlobalAlloc::FailingGlobalAlloc(std::size_t bytes) : slot_(GlobalAllocSlot()) {
    if (slot_ == nullptr) {
        return;
    }
    original_ = *slot_;
    // Set before the entry is swapped, since a call may reach Refusing at once.
    passOn.store(reinterpret_cast<GlobalAllocFunction>(original_));
    refused.store(0);
    refusedFrom.store(bytes);
    if (!Write(slot_, reinterpret_cast<void*>(&Refusing))) {
        // Makes bent() false and keeps the destructor from writing.
        slot_ = nullptr;
    }
}

FailingGlobalAlloc::~FailingGlobalAlloc() {
    if (slot_ != nullptr) {
        static_cast<void>(Write(slot_, original_));
    }
}

int FailingGlobalAlloc::failed() const {
    return refused.load();
}

}  // namespace testsupport
