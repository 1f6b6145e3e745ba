#pragma once

// The process services that ProcessOperation is written against. They mirror what the Windows
// kernel promises; each OS supplies them in its own kernel_<os>.cpp, and tests may pass a fake.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kernel {

// An opaque handle, as the platform hands it out. Only its value is compared.
using Handle = std::intptr_t;

inline constexpr Handle kNoHandle = 0;
inline constexpr Handle kInvalidHandleValue = -1;

inline constexpr std::uint32_t kProcessVmOperation = 0x08;
inline constexpr std::uint32_t kProcessVmRead = 0x10;
inline constexpr std::uint32_t kProcessQueryInformation = 0x0400;
inline constexpr std::uint32_t kProcessQueryLimitedInformation = 0x1000;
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

// How wide a process's addresses are, and where the part of its address space that it may map
// ends.
struct AddressSpace {
    std::uint32_t bits = 32;    // 32 or 64
    std::uint64_t userEnd = 0;  // one past the highest address the process may map
};

enum class RegionKind : std::uint8_t {
    Private,     // memory of the process's own, backed by no file
    Image,       // an executable or a library, loaded from its file
    MappedFile,  // a file or shared memory mapped as data
    Heap,        // Linux: the break heap
    Stack,       // Linux: the main thread's stack
    Vdso,        // Linux: the kernel's code in every process
    Vvar,        // Linux: the kernel's data beside it
    Vsyscall,    // Linux: the kernel's old page of system calls, above user space
    Other,       // Linux: any other region the kernel names itself
};

// A run of pages that share one state and protection, as the platform reports it.
struct MemoryRegion {
    std::uint64_t start = 0;
    std::uint64_t end = 0;  // one past the last byte
    bool read = false;
    bool write = false;
    bool execute = false;
    bool guard = false;     // Windows: the first touch raises an exception
    bool reserved = false;  // Windows: address space held, no page committed
    RegionKind kind = RegionKind::Private;
    std::string name;  // the file it maps, or the name the system gives it; UTF-8
    // Whether a read of its bytes can succeed: readable pages the platform lets another
    // process copy.
    bool readable = false;
    bool ownImage = false;  // part of the process's own executable file
};

class ProcessServices {
public:
    virtual ~ProcessServices() = default;

    // kNoHandle when the process cannot be opened with the rights asked for.
    [[nodiscard]] virtual Handle OpenProcess(std::uint32_t desiredAccess, bool inheritHandle,
                                             std::uint32_t processId) = 0;
    // True only when all `size` bytes from `baseAddress` were copied into `buffer`. An address
    // this build cannot reach (above 32 bits in a 32-bit one) is a failure.
    [[nodiscard]] virtual bool ReadProcessMemory(Handle process, std::uint64_t baseAddress,
                                                 void* buffer, std::size_t size,
                                                 std::uint32_t* bytesRead) = 0;
    virtual bool CloseHandle(Handle handle) = 0;

    // The address width of the process behind `process`, opened with at least
    // kProcessQueryLimitedInformation; nothing when it cannot be told.
    [[nodiscard]] virtual std::optional<AddressSpace> QueryAddressSpace(Handle process) = 0;
    // The regions of the process behind `process`, opened with kProcessQueryInformation and
    // kProcessVmRead, in address order; free address space is not listed. Nothing when they
    // cannot be read.
    [[nodiscard]] virtual std::optional<std::vector<MemoryRegion>> QueryRegions(Handle process) = 0;

    // kInvalidHandleValue when no snapshot can be taken.
    [[nodiscard]] virtual Handle CreateToolhelp32Snapshot(std::uint32_t flags,
                                                          std::uint32_t processId) = 0;
    [[nodiscard]] virtual bool Process32First(Handle snapshot, PROCESSENTRY32* entry) = 0;
    [[nodiscard]] virtual bool Process32Next(Handle snapshot, PROCESSENTRY32* entry) = 0;

    // When the process of the record last delivered from `snapshot` started, as it was when the
    // snapshot was taken, on the clock of ProcessStartTime. Nothing when that cannot be told.
    [[nodiscard]] virtual std::optional<std::uint64_t> SnapshotStartTime(
        Handle snapshot, const PROCESSENTRY32& entry) = 0;

    // The name in the record last delivered from `snapshot`, whole, in UTF-8, where the system
    // gives it in a form wider than the ANSI code page (Windows: the UTF-16 record); nothing
    // where the ANSI bytes of szExeFile are all there is.
    [[nodiscard]] virtual std::optional<std::string> SnapshotName(Handle snapshot,
                                                                  const PROCESSENTRY32& entry) = 0;

    // Bytes in the system's ANSI code page to UTF-8; every NUL byte stays one NUL character.
    [[nodiscard]] virtual std::string AnsiToText(std::string_view bytes) = 0;
    // The character that parts a path in szExeFile: the name is what follows its last one.
    [[nodiscard]] virtual char PathSeparator() const = 0;

    // When the process with this ID started, on the platform's own clock; two processes that held
    // the same ID one after the other give different values. Nothing when no such process runs.
    [[nodiscard]] virtual std::optional<std::uint64_t> ProcessStartTime(
        std::uint32_t processId) = 0;
};

// The services of the OS this program was built for; they last until the process has gone.
[[nodiscard]] ProcessServices& SystemServices();

}  // namespace kernel
