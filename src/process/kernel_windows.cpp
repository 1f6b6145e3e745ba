// The process services on the real kernel32 calls, with the rights the caller asks for and
// nothing broader.

#include "kernel.h"

#include <windows.h>
// tlhelp32.h and psapi.h need the types of windows.h. The second version of psapi's calls are
// kernel32's own (K32...), so that no further library is linked.
#define PSAPI_VERSION 2
#include <psapi.h>
#include <tlhelp32.h>
// Where UNICODE is defined, as Qt and Win32 GUI builds define it, these names stand for the
// wide record and walk functions; kernel.h's own PROCESSENTRY32 and Process32First/Next must
// keep their names.
#undef PROCESSENTRY32
#undef PPROCESSENTRY32
#undef LPPROCESSENTRY32
#undef Process32First
#undef Process32Next

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kernel {

namespace {

// The platform's ANSI record by its tag, which no UNICODE macro renames.
using NativeEntry = ::tagPROCESSENTRY32;

// The record is handed to the platform as it stands, so both layouts must be one.
static_assert(sizeof(PROCESSENTRY32) == sizeof(NativeEntry));
static_assert(offsetof(PROCESSENTRY32, th32ProcessID) == offsetof(NativeEntry, th32ProcessID));
static_assert(offsetof(PROCESSENTRY32, szExeFile) == offsetof(NativeEntry, szExeFile));
static_assert(sizeof(PROCESSENTRY32::szExeFile) == sizeof(NativeEntry::szExeFile));

[[nodiscard]] HANDLE Native(Handle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

[[nodiscard]] Handle Portable(HANDLE handle) {
    return reinterpret_cast<Handle>(handle);
}

// The UTF-16 record, which holds every name whole; the ANSI one has '?' for what its code page
// lacks. Both are the same up to the name.
using WideEntry = ::tagPROCESSENTRY32W;
static_assert(offsetof(WideEntry, szExeFile) == offsetof(NativeEntry, szExeFile));

using WideWalk = BOOL(WINAPI*)(HANDLE, WideEntry*);

[[nodiscard]] std::string ToUtf8(std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                             nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length <= 0 || ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                             text.data(), length, nullptr, nullptr) == 0) {
        return {};
    }
    return text;
}

// Walks by the UTF-16 record and fills the ANSI one as the platform's ANSI walk would: the name in
// the ANSI code page and its NUL written over the record, the bytes behind it left as they were.
// `name` receives the name whole.
[[nodiscard]] bool Walk(WideWalk walk, Handle snapshot, PROCESSENTRY32* entry, std::string& name) {
    WideEntry wide{};
    // A record of another size is refused by the platform, as the ANSI walk refuses it.
    wide.dwSize = entry->dwSize == sizeof(NativeEntry) ? sizeof(WideEntry) : entry->dwSize;
    if (walk(Native(snapshot), &wide) == FALSE) {
        return false;
    }
    std::memcpy(entry, &wide, offsetof(WideEntry, szExeFile));
    entry->dwSize = sizeof(NativeEntry);
    if (::WideCharToMultiByte(CP_ACP, 0, wide.szExeFile, -1, entry->szExeFile,
                              sizeof(entry->szExeFile), nullptr, nullptr) == 0) {
        entry->szExeFile[sizeof(entry->szExeFile) - 1] = '\0';
    }
    name = ToUtf8(wide.szExeFile);
    return true;
}

// Closes a handle of kernel32's on every path.
class OwnedHandle {
public:
    explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
    ~OwnedHandle() {
        if (handle_ != nullptr) {
            static_cast<void>(::CloseHandle(handle_));
        }
    }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    [[nodiscard]] HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// A process that has ended can still be opened while anyone holds a handle to it.
[[nodiscard]] bool Ended(HANDLE process) {
    DWORD exitCode = 0;
    return ::GetExitCodeProcess(process, &exitCode) != FALSE && exitCode != STILL_ACTIVE;
}

// Where a 32-bit process's user space ends without the large address flag.
constexpr std::uint64_t kUserEnd32 = 0x8000'0000;

// The system names a mapped file by its device ("\Device\HarddiskVolume3\..."); its users know
// it by its drive letter.
class DeviceNames {
public:
    DeviceNames() {
        wchar_t drive[] = L"A:";
        const DWORD drives = ::GetLogicalDrives();
        for (int letter = 0; letter < 26; ++letter) {
            if ((drives & (DWORD{1} << letter)) == 0) {
                continue;
            }
            drive[0] = static_cast<wchar_t>(L'A' + letter);
            std::wstring device(MAX_PATH, L'\0');
            const DWORD length =
                ::QueryDosDeviceW(drive, device.data(), static_cast<DWORD>(device.size()));
            if (length > 0) {
                device.resize(std::wcslen(device.c_str()));
                devices_.emplace_back(device + L"\\", std::wstring(drive) + L"\\");
            }
        }
    }

    [[nodiscard]] std::wstring DrivePath(const std::wstring& path) const {
        // Wine names the file in the object namespace of drive letters instead.
        constexpr std::wstring_view kDosDevices = L"\\??\\";
        if (path.starts_with(kDosDevices)) {
            return path.substr(kDosDevices.size());
        }
        for (const auto& [device, drive] : devices_) {
            if (path.size() > device.size() &&
                ::CompareStringOrdinal(path.data(), static_cast<int>(device.size()), device.data(),
                                       static_cast<int>(device.size()), TRUE) == CSTR_EQUAL) {
                return drive + path.substr(device.size());
            }
        }
        return path;
    }

private:
    std::vector<std::pair<std::wstring, std::wstring>> devices_;
};

[[nodiscard]] std::string MappedFileName(HANDLE process, const MEMORY_BASIC_INFORMATION& info,
                                         const DeviceNames& devices) {
    std::wstring name(32768, L'\0');
    const DWORD length = ::GetMappedFileNameW(process, info.BaseAddress, name.data(),
                                              static_cast<DWORD>(name.size()));
    if (length == 0) {
        return {};
    }
    name.resize(length);
    return ToUtf8(devices.DrivePath(name));
}

// The region's state, rights and kind; not its name.
[[nodiscard]] MemoryRegion Described(const MEMORY_BASIC_INFORMATION& info) {
    MemoryRegion region;
    region.start = reinterpret_cast<std::uintptr_t>(info.BaseAddress);
    region.end = region.start + info.RegionSize;
    region.kind = info.Type == MEM_IMAGE    ? RegionKind::Image
                  : info.Type == MEM_MAPPED ? RegionKind::MappedFile
                                            : RegionKind::Private;
    if (info.State == MEM_RESERVE) {
        region.reserved = true;
        return region;
    }
    const DWORD rights = info.Protect & 0xFF;
    region.read = (rights & (PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                             PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)) != 0;
    region.write = (rights & (PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE |
                              PAGE_EXECUTE_WRITECOPY)) != 0;
    region.execute = (rights & (PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE |
                                PAGE_EXECUTE_WRITECOPY)) != 0;
    region.guard = (info.Protect & PAGE_GUARD) != 0;
    // The read refuses a guard page rather than set it off.
    region.readable = region.read && !region.guard;
    return region;
}

class WindowsServices final : public ProcessServices {
public:
    Handle OpenProcess(std::uint32_t desiredAccess, bool inheritHandle,
                       std::uint32_t processId) override {
        return Portable(::OpenProcess(desiredAccess, inheritHandle ? TRUE : FALSE, processId));
    }

    bool ReadProcessMemory(Handle process, std::uint64_t baseAddress, void* buffer,
                           std::size_t size, std::uint32_t* bytesRead) override {
        if (bytesRead != nullptr) {
            *bytesRead = 0;
        }
        // A 32-bit build cannot name an address above 32 bits.
        if (baseAddress > std::numeric_limits<std::uintptr_t>::max()) {
            return false;
        }
        SIZE_T copied = 0;
        const BOOL read = ::ReadProcessMemory(
            Native(process), reinterpret_cast<LPCVOID>(static_cast<std::uintptr_t>(baseAddress)),
            buffer, size, &copied);
        if (bytesRead != nullptr) {
            *bytesRead = static_cast<std::uint32_t>(copied);
        }
        return read != FALSE;
    }

    bool CloseHandle(Handle handle) override { return ::CloseHandle(Native(handle)) != FALSE; }

    std::optional<AddressSpace> QueryAddressSpace(Handle process) override {
        // IsWow64Process still answers for a process that has ended, as if it ran.
        BOOL wow64 = FALSE;
        if (Ended(Native(process)) || ::IsWow64Process(Native(process), &wow64) == FALSE) {
            return std::nullopt;
        }
        // A 32-bit program reaches no address above 32 bits, whatever the target's width.
        if (sizeof(void*) == 4 || wow64 != FALSE) {
            return AddressSpace{.bits = 32, .userEnd = kUserEnd32};
        }
        SYSTEM_INFO system{};
        ::GetSystemInfo(&system);
        return AddressSpace{
            .bits = 64,
            .userEnd = reinterpret_cast<std::uintptr_t>(system.lpMaximumApplicationAddress) + 1};
    }

    std::optional<std::vector<MemoryRegion>> QueryRegions(Handle process) override {
        const HANDLE native = Native(process);
        // The first module is the program's own.
        HMODULE own = nullptr;
        DWORD needed = 0;
        if (::EnumProcessModules(native, &own, sizeof(own), &needed) == FALSE) {
            own = nullptr;
        }
        const DeviceNames devices;
        std::map<std::uintptr_t, std::string> names;  // by allocation base
        std::vector<MemoryRegion> regions;
        std::uintptr_t address = 0;
        MEMORY_BASIC_INFORMATION info{};
        while (::VirtualQueryEx(native, reinterpret_cast<LPCVOID>(address), &info, sizeof(info)) ==
               sizeof(info)) {
            const auto base = reinterpret_cast<std::uintptr_t>(info.BaseAddress);
            const auto allocation = reinterpret_cast<std::uintptr_t>(info.AllocationBase);
            if (info.State != MEM_FREE) {
                MemoryRegion region = Described(info);
                if (region.kind != RegionKind::Private) {
                    auto named = names.find(allocation);
                    if (named == names.end()) {
                        named =
                            names.emplace(allocation, MappedFileName(native, info, devices)).first;
                    }
                    region.name = named->second;
                }
                region.ownImage = region.kind == RegionKind::Image && own != nullptr &&
                                  allocation == reinterpret_cast<std::uintptr_t>(own);
                regions.push_back(std::move(region));
            }
            const std::uintptr_t next = base + info.RegionSize;
            if (next <= address) {
                break;  // the top of the address space
            }
            address = next;
        }
        // Even an empty process has its image mapped: no region at all means no answer.
        if (regions.empty()) {
            return std::nullopt;
        }
        return regions;
    }

    Handle CreateToolhelp32Snapshot(std::uint32_t flags, std::uint32_t processId) override {
        const Handle snapshot = Portable(::CreateToolhelp32Snapshot(flags, processId));
        FILETIME now{};
        ::GetSystemTimeAsFileTime(&now);
        snapshotTaken_ = std::uint64_t{now.dwHighDateTime} << 32 | now.dwLowDateTime;
        return snapshot;
    }

    bool Process32First(Handle snapshot, PROCESSENTRY32* entry) override {
        return Delivered(Walk(&::Process32FirstW, snapshot, entry, lastName_), snapshot, *entry);
    }

    bool Process32Next(Handle snapshot, PROCESSENTRY32* entry) override {
        return Delivered(Walk(&::Process32NextW, snapshot, entry, lastName_), snapshot, *entry);
    }

    std::optional<std::string> SnapshotName(Handle snapshot, const PROCESSENTRY32& entry) override {
        if (!lastDelivered_ || snapshot != lastSnapshot_ || entry.th32ProcessID != lastProcessId_) {
            return std::nullopt;
        }
        return lastName_;
    }

    // The snapshot holds no creation times: each is asked for as the walk delivers its record,
    // right after the snapshot was taken. Windows hands IDs out again soon: a process made after
    // the snapshot holds the ID of one that has ended since, and gives no time.
    std::optional<std::uint64_t> SnapshotStartTime(Handle, const PROCESSENTRY32& entry) override {
        const std::optional<std::uint64_t> started = ProcessStartTime(entry.th32ProcessID);
        return started && *started <= snapshotTaken_ ? started : std::nullopt;
    }

    std::string AnsiToText(std::string_view bytes) override {
        if (bytes.empty()) {
            return {};
        }
        const int length = static_cast<int>(bytes.size());
        const int wideLength = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
        if (wideLength == 0 ||
            ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, wide.data(), wideLength) == 0) {
            return std::string(bytes);
        }
        std::string text = ToUtf8(wide);
        return text.empty() ? std::string(bytes) : text;
    }

    char PathSeparator() const override { return '\\'; }

    std::optional<std::uint64_t> ProcessStartTime(std::uint32_t processId) override {
        const OwnedHandle process(
            ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
        if (process.get() == nullptr) {
            return std::nullopt;
        }
        // A process that has ended lives on as long as anyone holds a handle to it.
        DWORD exitCode = 0;
        if (::GetExitCodeProcess(process.get(), &exitCode) == FALSE || exitCode != STILL_ACTIVE) {
            return std::nullopt;
        }
        FILETIME creation{};
        FILETIME exit{};
        FILETIME kernelTime{};
        FILETIME userTime{};
        if (::GetProcessTimes(process.get(), &creation, &exit, &kernelTime, &userTime) == FALSE) {
            return std::nullopt;
        }
        return std::uint64_t{creation.dwHighDateTime} << 32 | creation.dwLowDateTime;
    }

private:
    [[nodiscard]] bool Delivered(bool delivered, Handle snapshot, const PROCESSENTRY32& entry) {
        lastDelivered_ = delivered;
        lastSnapshot_ = snapshot;
        lastProcessId_ = entry.th32ProcessID;
        return delivered;
    }

    // When the last snapshot was taken, on the system's clock of creation times.
    std::uint64_t snapshotTaken_ = 0;
    // The record last delivered, and its name whole.
    bool lastDelivered_ = false;
    Handle lastSnapshot_ = kInvalidHandleValue;
    std::uint32_t lastProcessId_ = 0;
    std::string lastName_;
};

}  // namespace

ProcessServices& SystemServices() {
    // Never destroyed: a read given up on may still be using them as the program ends.
    static WindowsServices* const services = new WindowsServices;
    return *services;
}

}  // namespace kernel
