#pragma once

// ProcessOperation: reads another process's memory as hex text and lists the running processes.
// Every routine opens and closes what it needs within the one call and keeps nothing between calls.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "address_digits.h"
#include "kernel.h"
#include "text_list.h"

namespace ProcessOperation {

enum class ReadResult : std::int32_t {
    Success = 0,
    InvalidArgument = 1,
    OpenFailed = 2,
    ReadFailed = 3,
};

enum class ListResult : std::int32_t {
    Listed = 0,
    NoSnapshot = 1,
};

// Counts from here on would make the hex text's length overflow a signed 32-bit integer.
inline constexpr std::int32_t kByteCountLimit = std::int32_t{1} << 30;

// Reads `byteCount` bytes at the address given by `addressText` (1 to 8 hex digits, either case,
// or up to 12 where `digits` says so) and, on success only, replaces `hexText` with two
// upper-case hex digits per byte. Besides an empty address, a count below 1 or from
// kByteCountLimit on, an address that is not 1 to `digits` hex digits, and a block too large to
// allocate are all reported as InvalidArgument.
[[nodiscard]] ReadResult ReadMemory(kernel::ProcessServices& services, std::int32_t processId,
                                    std::string addressText, std::int32_t byteCount,
                                    std::string& hexText,
                                    AddressDigits digits = AddressDigits::Eight);
// What ReadMemory does with the process open: its one read of the process's memory, as
// ReadProcessMemory makes it, and the hex text of the bytes; true when every byte was read. It
// holds what it reads into and writes; of its caller's it uses only the process services, which
// are to outlive a job given up on.
using ReadJob = std::function<bool()>;
// Runs the job and answers what it did. A caller may run it elsewhere, on a thread of its own,
// and give up waiting for it: it then answers nothing, and the handle is its own to close once
// the job has returned.
using ProcessRead = std::function<std::optional<bool>(kernel::Handle process, ReadJob job)>;
// The same, the read made by `read`; a read given up on is ReadFailed.
[[nodiscard]] ReadResult ReadMemory(kernel::ProcessServices& services, std::int32_t processId,
                                    std::string addressText, std::int32_t byteCount,
                                    std::string& hexText, AddressDigits digits,
                                    const ProcessRead& read);
[[nodiscard]] ReadResult ReadMemory(std::int32_t processId, std::string addressText,
                                    std::int32_t byteCount, std::string& hexText,
                                    AddressDigits digits = AddressDigits::Eight);

using Region = kernel::MemoryRegion;

// The regions of the process in address order; `regions` is replaced on Success only.
// OpenFailed when the process cannot be opened (gone, or its memory may not be read),
// ReadFailed when its map cannot be read. On Windows the process is opened with the right to
// query it besides the right to read it.
[[nodiscard]] ReadResult ListRegions(kernel::ProcessServices& services, std::int32_t processId,
                                     std::vector<Region>& regions);
[[nodiscard]] ReadResult ListRegions(std::int32_t processId, std::vector<Region>& regions);

// How wide the process's addresses are and where its user space ends; `space` is replaced on
// Success only. OpenFailed as ListRegions; ReadFailed when the width cannot be told. On Windows
// the process is opened with the least right to query it, and nothing else.
[[nodiscard]] ReadResult QueryAddressSpace(kernel::ProcessServices& services,
                                           std::int32_t processId, kernel::AddressSpace& space);
[[nodiscard]] ReadResult QueryAddressSpace(std::int32_t processId, kernel::AddressSpace& space);

// When each listed process started (kernel::ProcessServices::ProcessStartTime), row by row.
using StartTimes = std::vector<std::optional<std::uint64_t>>;

// Clears both lists, then appends one row to each per process in snapshot order: the name of
// its executable file and its ID in signed decimal.
[[nodiscard]] ListResult ListProcesses(kernel::ProcessServices& services, TextList& names,
                                       TextList& ids);
// The same, and `starts` afterwards holds each row's start time as the snapshot took it.
[[nodiscard]] ListResult ListProcesses(kernel::ProcessServices& services, TextList& names,
                                       TextList& ids, StartTimes& starts);
[[nodiscard]] ListResult ListProcesses(TextList& names, TextList& ids);
[[nodiscard]] ListResult ListProcesses(TextList& names, TextList& ids, StartTimes& starts);

// The text up to, not including, its first NUL character.
[[nodiscard]] std::string CutAtNull(std::string text);

// The 32 bits of a text of 1 to 8 hex digits in either case; nothing for any other text.
[[nodiscard]] std::optional<std::uint32_t> ParseHexAddress(std::string_view text);
// The value of a text of 1 to DigitCount(digits) hex digits in either case; nothing for any
// other text.
[[nodiscard]] std::optional<std::uint64_t> ParseHexAddress(std::string_view text,
                                                           AddressDigits digits);

}  // namespace ProcessOperation
