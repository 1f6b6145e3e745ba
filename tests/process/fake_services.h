#pragma once

// A fake of the process services: processes with memory regions, a scripted snapshot, and a
// record of every call, for what a real process cannot show.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kernel.h"

namespace testsupport {

class FakeServices final : public kernel::ProcessServices {
public:
    struct Region {
        std::uint64_t base;
        std::vector<std::uint8_t> bytes;
        bool readable;
    };
    struct Entry {
        std::uint32_t processId;
        std::string exeFile;  // the bytes of szExeFile up to its NUL, in the ANSI code page
        // The whole name in UTF-8, where the system gives one besides the ANSI bytes.
        std::optional<std::string> name = std::nullopt;
    };

    // Memory of the processes that can be opened, by ID.
    std::map<std::uint32_t, std::vector<Region>> processes;
    // Processes that exist but refuse to be opened.
    std::set<std::uint32_t> refused;
    // Rows of the next snapshot; nothing means no snapshot can be taken.
    std::optional<std::vector<Entry>> snapshot = std::vector<Entry>{};
    std::string ansiCodePage = "CP932";
    // What parts a path in szExeFile: the Windows rule by default.
    char separator = '\\';
    // Start times of the processes in `processes` or `refused`, now and in the next snapshot;
    // those not given here answer 1, those given as nothing cannot be told.
    std::map<std::uint32_t, std::optional<std::uint64_t>> startTimes;
    // How wide each process's addresses are; those not given here are 64-bit, their user space
    // ending where x86-64 Linux ends it.
    std::map<std::uint32_t, kernel::AddressSpace> addressSpaces;
    // The map each process reports; those not given here report one private read-write region
    // for each of its readable regions in `processes` and one no-access region for each other.
    std::map<std::uint32_t, std::vector<kernel::MemoryRegion>> regionLists;
    // Processes whose map or width cannot be read, though they can be opened.
    std::set<std::uint32_t> unreadableMaps;
    // When set, runs while ReadProcessMemory copies, as if the target changed meanwhile.
    std::function<void()> duringRead;

    // What was called.
    std::vector<std::string> calls;
    std::uint32_t lastAccess = 0;
    bool lastInherit = true;
    std::map<kernel::Handle, int> closeCounts;
    std::set<kernel::Handle> openHandles;
    std::vector<std::uint32_t> firstDwSizes;
    // When set, CloseHandle records what this text held at the time.
    const std::string* watchedOutput = nullptr;
    std::optional<std::string> outputAtClose;

    kernel::Handle OpenProcess(std::uint32_t desiredAccess, bool inheritHandle,
                               std::uint32_t processId) override;
    bool ReadProcessMemory(kernel::Handle process, std::uint64_t baseAddress, void* buffer,
                           std::size_t size, std::uint32_t* bytesRead) override;
    bool CloseHandle(kernel::Handle handle) override;
    std::optional<kernel::AddressSpace> QueryAddressSpace(kernel::Handle process) override;
    std::optional<std::vector<kernel::MemoryRegion>> QueryRegions(kernel::Handle process) override;
    kernel::Handle CreateToolhelp32Snapshot(std::uint32_t flags, std::uint32_t processId) override;
    bool Process32First(kernel::Handle snapshot, kernel::PROCESSENTRY32* entry) override;
    bool Process32Next(kernel::Handle snapshot, kernel::PROCESSENTRY32* entry) override;
    std::optional<std::uint64_t> SnapshotStartTime(kernel::Handle snapshot,
                                                   const kernel::PROCESSENTRY32& entry) override;
    std::optional<std::string> SnapshotName(kernel::Handle snapshot,
                                            const kernel::PROCESSENTRY32& entry) override;
    std::string AnsiToText(std::string_view bytes) override;
    char PathSeparator() const override { return separator; }
    std::optional<std::uint64_t> ProcessStartTime(std::uint32_t processId) override;

    [[nodiscard]] int CountCalls(const std::string& name) const;

private:
    bool Deliver(kernel::PROCESSENTRY32* entry);
    [[nodiscard]] std::optional<std::uint64_t> StartTimeOf(std::uint32_t processId) const;

    kernel::Handle nextHandle_ = 100;
    std::map<kernel::Handle, std::uint32_t> processOf_;
    std::map<kernel::Handle, std::uint32_t> accessOf_;
    kernel::Handle snapshotHandle_ = kernel::kNoHandle;
    std::size_t nextEntry_ = 0;
};

}  // namespace testsupport
