#include "process_operation.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "scoped_handle.h"

namespace ProcessOperation {

namespace {

constexpr std::uint32_t kReadAccess = kernel::kProcessVmOperation | kernel::kProcessVmRead;
// Walking the regions and naming their files needs the query right; telling the own image
// needs the read right as well.
constexpr std::uint32_t kMapAccess = kernel::kProcessQueryInformation | kernel::kProcessVmRead;

// The two upper-case hex digits of every byte value, high digit first.
constexpr auto kHexPairs = [] {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::array<char, 512> pairs{};
    for (std::size_t value = 0; value < 256; ++value) {
        pairs[2 * value] = kDigits[value >> 4];
        pairs[2 * value + 1] = kDigits[value & 0x0F];
    }
    return pairs;
}();

// Through local pointers only: the digits written cannot alias the bytes or the table.
void ToHex(const std::uint8_t* __restrict bytes, std::size_t size, char* __restrict digits) {
    const char* pairs = kHexPairs.data();
    for (std::size_t i = 0; i < size; ++i) {
        std::memcpy(digits + 2 * i, pairs + 2 * std::size_t{bytes[i]}, 2);
    }
}

[[nodiscard]] int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

[[nodiscard]] std::string NameAfterLastSeparator(const std::string& path, char separator) {
    const auto last = path.rfind(separator);
    return last == std::string::npos ? path : path.substr(last + 1);
}

// A query that failed on an open handle: the process may have ended meanwhile, or, on Windows,
// have been opened after its end while its object lived on.
[[nodiscard]] ReadResult QueryFailure(kernel::ProcessServices& services, std::int32_t processId) {
    return services.ProcessStartTime(static_cast<std::uint32_t>(processId))
               ? ReadResult::ReadFailed
               : ReadResult::OpenFailed;
}

}  // namespace

std::optional<std::uint64_t> ParseHexAddress(std::string_view text, AddressDigits digits) {
    if (text.empty() || text.size() > static_cast<std::size_t>(DigitCount(digits))) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        const int digit = HexDigitValue(c);
        if (digit < 0) {
            return std::nullopt;
        }
        value = value << 4 | static_cast<std::uint64_t>(digit);
    }
    return value;
}

std::optional<std::uint32_t> ParseHexAddress(std::string_view text) {
    const auto value = ParseHexAddress(text, AddressDigits::Eight);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*value);
}

ReadResult ReadMemory(kernel::ProcessServices& services, std::int32_t processId,
                      std::string addressText, std::int32_t byteCount, std::string& hexText,
                      AddressDigits digits, const ProcessRead& read) {
    if (addressText.empty() || byteCount < 1 || byteCount >= kByteCountLimit) {
        return ReadResult::InvalidArgument;
    }
    const auto size = static_cast<std::size_t>(byteCount);

    // Taken here, where a block too large is still an invalid argument; written by the job.
    struct Block {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::string hex;
    };
    auto block = std::make_shared<Block>();
    try {
        block->bytes = std::make_unique_for_overwrite<std::uint8_t[]>(size);
        block->hex.reserve(2 * size);
    } catch (const std::bad_alloc&) {
        return ReadResult::InvalidArgument;
    }

    const kernel::Handle opened =
        services.OpenProcess(kReadAccess, false, static_cast<std::uint32_t>(processId));
    if (opened == kernel::kNoHandle) {
        return ReadResult::OpenFailed;
    }
    kernel::ScopedHandle process(services, opened);

    // The address is read only once the process is open, so an unopenable process reports
    // OpenFailed whatever the address says.
    const auto address = ParseHexAddress(addressText, digits);
    if (!address) {
        return ReadResult::InvalidArgument;
    }

    ReadJob job = [&services, handle = process.get(), address = *address, size, block] {
        std::uint32_t bytesRead = 0;
        const bool copied =
            services.ReadProcessMemory(handle, address, block->bytes.get(), size, &bytesRead);
        if (copied) {
            // Within the reserved room: nothing is allocated.
            block->hex.resize(2 * size);
            ToHex(block->bytes.get(), size, block->hex.data());
        }
        block->bytes.reset();
        return copied;
    };
    const std::optional<bool> copied = read(process.get(), std::move(job));
    if (!copied) {
        process.Release();
        return ReadResult::ReadFailed;
    }
    if (!*copied) {
        return ReadResult::ReadFailed;
    }
    process.Close();
    hexText = std::move(block->hex);
    return ReadResult::Success;
}

ReadResult ReadMemory(kernel::ProcessServices& services, std::int32_t processId,
                      std::string addressText, std::int32_t byteCount, std::string& hexText,
                      AddressDigits digits) {
    return ReadMemory(
        services, processId, std::move(addressText), byteCount, hexText, digits,
        [](kernel::Handle, const ReadJob& job) -> std::optional<bool> { return job(); });
}

ReadResult ReadMemory(std::int32_t processId, std::string addressText, std::int32_t byteCount,
                      std::string& hexText, AddressDigits digits) {
    return ReadMemory(kernel::SystemServices(), processId, std::move(addressText), byteCount,
                      hexText, digits);
}

ReadResult ListRegions(kernel::ProcessServices& services, std::int32_t processId,
                       std::vector<Region>& regions) {
    const kernel::Handle opened =
        services.OpenProcess(kMapAccess, false, static_cast<std::uint32_t>(processId));
    if (opened == kernel::kNoHandle) {
        return ReadResult::OpenFailed;
    }
    kernel::ScopedHandle process(services, opened);
    std::optional<std::vector<Region>> listed = services.QueryRegions(process.get());
    if (!listed) {
        return QueryFailure(services, processId);
    }
    regions = std::move(*listed);
    return ReadResult::Success;
}

ReadResult ListRegions(std::int32_t processId, std::vector<Region>& regions) {
    return ListRegions(kernel::SystemServices(), processId, regions);
}

ReadResult QueryAddressSpace(kernel::ProcessServices& services, std::int32_t processId,
                             kernel::AddressSpace& space) {
    const kernel::Handle opened = services.OpenProcess(
        kernel::kProcessQueryLimitedInformation, false, static_cast<std::uint32_t>(processId));
    if (opened == kernel::kNoHandle) {
        return ReadResult::OpenFailed;
    }
    kernel::ScopedHandle process(services, opened);
    const std::optional<kernel::AddressSpace> told = services.QueryAddressSpace(process.get());
    if (!told) {
        return QueryFailure(services, processId);
    }
    space = *told;
    return ReadResult::Success;
}

ReadResult QueryAddressSpace(std::int32_t processId, kernel::AddressSpace& space) {
    return QueryAddressSpace(kernel::SystemServices(), processId, space);
}

std::string CutAtNull(std::string text) {
    text.push_back('\0');
    text.resize(text.find('\0'));
    return text;
}

ListResult ListProcesses(kernel::ProcessServices& services, TextList& names, TextList& ids) {
    StartTimes starts;
    return ListProcesses(services, names, ids, starts);
}

ListResult ListProcesses(kernel::ProcessServices& services, TextList& names, TextList& ids,
                         StartTimes& starts) {
    names.Clear();
    ids.Clear();
    starts.clear();

    const kernel::Handle taken = services.CreateToolhelp32Snapshot(kernel::kTh32csSnapProcess, 0);
    if (taken == kernel::kInvalidHandleValue) {
        return ListResult::NoSnapshot;
    }
    kernel::ScopedHandle snapshot(services, taken);

    // One record for the whole walk: bytes behind a short name may still hold an earlier,
    // longer one, which the cut at the first NUL keeps out.
    kernel::PROCESSENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (bool more = services.Process32First(snapshot.get(), &entry); more;
         more = services.Process32Next(snapshot.get(), &entry)) {
        // The ANSI bytes lose what their code page has no character for: '?' stands in for it.
        const std::optional<std::string> whole = services.SnapshotName(snapshot.get(), entry);
        const std::string text =
            whole ? *whole
                  : services.AnsiToText(std::string_view(entry.szExeFile, sizeof(entry.szExeFile)));
        // The separator is searched for after the conversion, so a double-byte character
        // whose second byte is 0x5C does not split the name at a backslash.
        names.Append(NameAfterLastSeparator(CutAtNull(text), services.PathSeparator()));
        ids.Append(std::to_string(static_cast<std::int32_t>(entry.th32ProcessID)));
        starts.push_back(services.SnapshotStartTime(snapshot.get(), entry));
    }
    return ListResult::Listed;
}

ListResult ListProcesses(TextList& names, TextList& ids) {
    return ListProcesses(kernel::SystemServices(), names, ids);
}

ListResult ListProcesses(TextList& names, TextList& ids, StartTimes& starts) {
    return ListProcesses(kernel::SystemServices(), names, ids, starts);
}

}  // namespace ProcessOperation
