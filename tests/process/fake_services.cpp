/*
 * Plays the process services from tables that a test fills in beforehand, and logs the calls so
 * that the test can check them afterwards. OpenProcess hands out a number and remembers its
 * process and access rights; reads and queries look both up again and refuse a handle that is not
 * in openHandles. A snapshot is a single cursor over the scripted rows: CreateToolhelp32Snapshot
 * resets it, Process32First and Process32Next move it through Deliver, and SnapshotName answers
 * for the row delivered last.
 */
#include "fake_services.h"

#include <algorithm>
#include <cstring>

namespace testsupport {

kernel::Handle FakeServices::OpenProcess(std::uint32_t desiredAccess, bool inheritHandle,
                                         std::uint32_t processId) {
    calls.push_back("OpenProcess");
    lastAccess = desiredAccess;
    lastInherit = inheritHandle;
    // An unknown ID and a refused one fail alike here; StartTimeOf tells them apart.
    if (!processes.contains(processId) || refused.contains(processId)) {
        return kernel::kNoHandle;
    }
    // Numbers rise from 100 and are not handed out twice, so a closed handle cannot come to mean a
    // later process.
    const kernel::Handle handle = nextHandle_++;
    processOf_[handle] = processId;
    accessOf_[handle] = desiredAccess;
    openHandles.insert(handle);
    return handle;
}

bool FakeServices::ReadProcessMemory(kernel::Handle process, std::uint64_t baseAddress,
                                     void* buffer, std::size_t size, std::uint32_t* bytesRead) {
    calls.push_back("ReadProcessMemory");
    // Runs before the handle check and the first copied byte, so whatever it changes in
    // `processes` or openHandles already counts for this read. It must leave the process's entry
    // in place, or the lookup below throws.
    if (duringRead) {
        duringRead();
    }
    if (!openHandles.contains(process)) {
        return false;
    }
    const auto& regions = processes.at(processOf_.at(process));
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t copied = 0;
    // Each byte looks up its own region, so a read may run across adjoining regions and stops at
    // the first gap or unreadable one. With 16 bytes at 0x1000, a read of 32 from 0x1008 copies 8,
    // reports 8 and fails.
    for (; copied < size; ++copied) {
        const std::uint64_t address = baseAddress + copied;
        const auto region = std::find_if(regions.begin(), regions.end(), [&](const Region& r) {
            return address >= r.base && address < r.base + r.bytes.size();
        });
        if (region == regions.end() || !region->readable) {
            break;
        }
        out[copied] = region->bytes[address - region->base];
    }
    *bytesRead = static_cast<std::uint32_t>(copied);
    return copied == size;
}

bool FakeServices::CloseHandle(kernel::Handle handle) {
    calls.push_back("CloseHandle");
    // Counted for every handle passed in, valid or not, so a double close shows as 2.
    ++closeCounts[handle];
    if (watchedOutput != nullptr) {
        outputAtClose = *watchedOutput;
    }
    // The snapshot handle is not in openHandles and is matched here. The first test keeps
    // kNoHandle from matching when no snapshot is open.
    if (handle != kernel::kNoHandle && handle == snapshotHandle_) {
        snapshotHandle_ = kernel::kNoHandle;
        return true;
    }
    return openHandles.erase(handle) == 1;
}

std::optional<kernel::AddressSpace> FakeServices::QueryAddressSpace(kernel::Handle process) {
    calls.push_back("QueryAddressSpace");
    // Either query right is enough for the width, while QueryRegions insists on the full one.
    constexpr std::uint32_t kQuery =
        kernel::kProcessQueryInformation | kernel::kProcessQueryLimitedInformation;
    if (!openHandles.contains(process) || (accessOf_.at(process) & kQuery) == 0 ||
        unreadableMaps.contains(processOf_.at(process))) {
        return std::nullopt;
    }
    const auto given = addressSpaces.find(processOf_.at(process));
    if (given != addressSpaces.end()) {
        return given->second;
    }
    return kernel::AddressSpace{.bits = 64, .userEnd = 0x7FFF'FFFF'F000};
}

std::optional<std::vector<kernel::MemoryRegion>> FakeServices::QueryRegions(
    kernel::Handle process) {
    calls.push_back("QueryRegions");
    if (!openHandles.contains(process) ||
        (accessOf_.at(process) & kernel::kProcessQueryInformation) == 0 ||
        unreadableMaps.contains(processOf_.at(process))) {
        return std::nullopt;
    }
    const std::uint32_t processId = processOf_.at(process);
    const auto given = regionLists.find(processId);
    if (given != regionLists.end()) {
        return given->second;
    }
    std::vector<kernel::MemoryRegion> listed;
    for (const Region& region : processes.at(processId)) {
        kernel::MemoryRegion described;
        described.start = region.base;
        described.end = region.base + region.bytes.size();
        described.read = region.readable;
        described.write = region.readable;
        described.readable = region.readable;
        listed.push_back(described);
    }
    // A test may write its regions in any order; the list goes out in ascending order of address.
    std::sort(listed.begin(), listed.end(),
              [](const auto& a, const auto& b) { return a.start < b.start; });
    return listed;
}

// Process rows are the only kind offered: any other flags fail as if no snapshot could be taken.
// The process ID is ignored.
kernel::Handle FakeServices::CreateToolhelp32Snapshot(std::uint32_t flags, std::uint32_t) {
    calls.push_back("CreateToolhelp32Snapshot");
    if (!snapshot || flags != kernel::kTh32csSnapProcess) {
        return kernel::kInvalidHandleValue;
    }
    // The rows are not copied: later calls read `snapshot` as it stands then.
    snapshotHandle_ = nextHandle_++;
    nextEntry_ = 0;
    return snapshotHandle_;
}

bool FakeServices::Deliver(kernel::PROCESSENTRY32* entry) {
    if (nextEntry_ >= snapshot->size()) {
        return false;
    }
    const Entry& next = (*snapshot)[nextEntry_++];
    entry->th32ProcessID = next.processId;
    // Like the platform, only the name and its NUL are written: earlier bytes stay behind.
    const std::size_t length = std::min(next.exeFile.size(), kernel::kMaxPath - 1);
    // A name of kMaxPath bytes or more is cut to kMaxPath - 1, leaving room for the NUL.
    std::memcpy(entry->szExeFile, next.exeFile.data(), length);
    entry->szExeFile[length] = '\0';
    return true;
}

bool FakeServices::Process32First(kernel::Handle snapshotHandle, kernel::PROCESSENTRY32* entry) {
    calls.push_back("Process32First");
    // Noted before any check, so a wrong size that makes the call fail can still be seen by the
    // test.
    firstDwSizes.push_back(entry->dwSize);
    if (snapshotHandle != snapshotHandle_ || entry->dwSize != sizeof(kernel::PROCESSENTRY32)) {
        return false;
    }
    nextEntry_ = 0;
    return Deliver(entry);
}

bool FakeServices::Process32Next(kernel::Handle snapshotHandle, kernel::PROCESSENTRY32* entry) {
    calls.push_back("Process32Next");
    return snapshotHandle == snapshotHandle_ && Deliver(entry);
}

std::optional<std::string> FakeServices::SnapshotName(kernel::Handle snapshotHandle,
                                                      const kernel::PROCESSENTRY32& entry) {
    // The cursor already stands one past the delivered row, hence the - 1, and at 0 nothing has
    // been delivered. The ID must match too, so an entry kept from an earlier row gets no name.
    if (snapshotHandle != snapshotHandle_ || nextEntry_ == 0 ||
        (*snapshot)[nextEntry_ - 1].processId != entry.th32ProcessID) {
        return std::nullopt;
    }
    return (*snapshot)[nextEntry_ - 1].name;
}

std::optional<std::uint64_t> FakeServices::StartTimeOf(std::uint32_t processId) const {
    if (!processes.contains(processId) && !refused.contains(processId)) {
        return std::nullopt;
    }
    const auto found = startTimes.find(processId);
    // A row given as nothing passes through as "cannot be told"; only a missing row becomes 1.
    return found != startTimes.end() ? found->second : 1;
}

std::optional<std::uint64_t> FakeServices::ProcessStartTime(std::uint32_t processId) {
    calls.push_back("ProcessStartTime");
    return StartTimeOf(processId);
}

std::optional<std::uint64_t> FakeServices::SnapshotStartTime(kernel::Handle snapshotHandle,
                                                             const kernel::PROCESSENTRY32& entry) {
    calls.push_back("SnapshotStartTime");
    if (snapshotHandle != snapshotHandle_) {
        return std::nullopt;
    }
    // Answers from the same table as ProcessStartTime, so the two agree unless the test changes
    // startTimes in between.
    return StartTimeOf(entry.th32ProcessID);
}

int FakeServices::CountCalls(const std::string& name) const {
    return static_cast<int>(std::count(calls.begin(), calls.end(), name));
}

}  // namespace testsupport
