#pragma once

// The process services that ProcessOperation is written against. They mirror what the Windows
// kernel promises; each OS supplies them in its own kernel_<os>.cpp, and tests may pass a fake.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kernel {

// An opaque handle, as the platform hands it out. Only its value is compared.
using Handle = std::intptr_t;

inline constexpr Handle kNoHandle = 0;
inline constexpr Handle kInvalidHandleValue = -1;

inline constexpr std::uint32_t kProcessVmOperation = 0x08;
inline constexpr std::uint32_t kProcessVmRead = 0x10;
inline constexpr std::uint32_t kTh32csSnapProcess = 2;

inline constexpr std::size_t kMaxPath = 260;

// The ANSI process record, laid out field for field as the platform's, so that its size is the
// platform's too: 296 bytes in a 32-bit build, 304 in a 64-bit one.
struct PROCESSENTRY32 {
    std::uint32_t dwSize;
    std::uint32_t cntUsage;
    std::uint32_t th32ProcessID;
    std::uintptr_t th32DefaultHeapID;
    std::uint32_t th32ModuleID;
    std::uint32_t cntThreads;
    std::uint32_t th32ParentProcessID;
    std::int32_t pcPriClassBase;
    std::uint32_t dwFlags;
    char szExeFile[kMaxPath];
};

class ProcessServices {
public:
    virtual ~ProcessServices() = default;

    // kNoHandle when the process cannot be opened with the rights asked for.
    [[nodiscard]] virtual Handle OpenProcess(std::uint32_t desiredAccess, bool inheritHandle,
                                             std::uint32_t processId) = 0;
    // True only when all `size` bytes from `baseAddress` were copied into `buffer`.
    [[nodiscard]] virtual bool ReadProcessMemory(Handle process, std::uint32_t baseAddress,
                                                 void* buffer, std::size_t size,
                                                 std::uint32_t* bytesRead) = 0;
    virtual bool CloseHandle(Handle handle) = 0;

    // kInvalidHandleValue when no snapshot can be taken.
    [[nodiscard]] virtual Handle CreateToolhelp32Snapshot(std::uint32_t flags,
                                                          std::uint32_t processId) = 0;
    [[nodiscard]] virtual bool Process32First(Handle snapshot, PROCESSENTRY32* entry) = 0;
    [[nodiscard]] virtual bool Process32Next(Handle snapshot, PROCESSENTRY32* entry) = 0;

    // When the process of the record last delivered from `snapshot` started, as it was when the
    // snapshot was taken, on the clock of ProcessStartTime. Nothing when that cannot be told.
    [[nodiscard]] virtual std::optional<std::uint64_t> SnapshotStartTime(
        Handle snapshot, const PROCESSENTRY32& entry) = 0;

    // Bytes in the system's ANSI code page to UTF-8; every NUL byte stays one NUL character.
    [[nodiscard]] virtual std::string AnsiToText(std::string_view bytes) = 0;
    // The character that parts a path in szExeFile: the name is what follows its last one.
    [[nodiscard]] virtual char PathSeparator() const = 0;

    // When the process with this ID started, on the platform's own clock; two processes that held
    // the same ID one after the other give different values. Nothing when no such process runs.
    [[nodiscard]] virtual std::optional<std::uint64_t> ProcessStartTime(
        std::uint32_t processId) = 0;
};

// The services of the OS this program was built for.
[[nodiscard]] ProcessServices& SystemServices();

}  // namespace kernel
