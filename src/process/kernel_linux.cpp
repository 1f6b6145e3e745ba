// The process services on Linux. A process handle holds the read-only /proc/PID/mem descriptor,
// whose opening is the kernel's ptrace access check, without attaching to or stopping the
// target; reads go through process_vm_readv, which, like the Windows read, fails on pages the
// target itself may not read. Handles are numbers in a table of the back end's, so a stale or
// foreign one is refused, as Windows refuses it, rather than followed.

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "cut_to_whole_characters.h"
#include "kernel.h"

namespace kernel {

namespace {

constexpr unsigned long kPfKthread = 0x00200000;  // task flag of kernel threads
constexpr std::size_t kCommLength = 15;           // bytes the kernel keeps of a command name

class UniqueFd {
public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() {
        if (fd_ >= 0) {
            // close() releases the descriptor even when it reports an error.
            static_cast<void>(::close(fd_));
        }
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&&) = delete;
    [[nodiscard]] bool valid() const { return fd_ >= 0; }
    [[nodiscard]] int get() const { return fd_; }

private:
    int fd_;
};

class OpenedProcess {
public:
    OpenedProcess(pid_t pid, pid_t task, int memFd, std::uint32_t access)
        : pid_(pid), task_(task), mem_(memFd), access_(access) {}
    [[nodiscard]] pid_t pid() const { return pid_; }
    // The thread through which the memory is read: every thread of a process shares it.
    [[nodiscard]] pid_t task() const { return task_; }
    [[nodiscard]] bool mayRead() const { return (access_ & kProcessVmRead) != 0; }
    [[nodiscard]] bool mayQuery() const { return (access_ & kProcessQueryInformation) != 0; }
    [[nodiscard]] bool mayQueryLimited() const {
        return (access_ & (kProcessQueryInformation | kProcessQueryLimitedInformation)) != 0;
    }
    [[nodiscard]] int mem() const { return mem_.get(); }

private:
    pid_t pid_;
    pid_t task_;
    UniqueFd mem_;  // held for the life of the handle, as the proof of access
    std::uint32_t access_;
};

struct ProcessInfo {
    std::uint32_t id;
    std::string exeName;
    std::optional<std::uint64_t> startTime;
};

class Snapshot {
public:
    explicit Snapshot(std::vector<ProcessInfo> processes) : processes_(std::move(processes)) {}

    bool Deliver(std::size_t index, PROCESSENTRY32* entry) {
        if (entry == nullptr || entry->dwSize != sizeof(PROCESSENTRY32) ||
            index >= processes_.size()) {
            return false;
        }
        next_ = index + 1;
        const ProcessInfo& process = processes_[index];
        entry->th32ProcessID = process.id;
        const std::string_view name = CutToWholeCharacters(process.exeName, kMaxPath - 1);
        std::memcpy(entry->szExeFile, name.data(), name.size());
        entry->szExeFile[name.size()] = '\0';
        return true;
    }
    [[nodiscard]] std::size_t next() const { return next_; }

    // The start time of the process last delivered, if that is the one `entry` describes.
    [[nodiscard]] std::optional<std::uint64_t> StartTime(const PROCESSENTRY32& entry) const {
        if (next_ == 0 || processes_[next_ - 1].id != entry.th32ProcessID) {
            return std::nullopt;
        }
        return processes_[next_ - 1].startTime;
    }

private:
    std::vector<ProcessInfo> processes_;
    std::size_t next_ = 0;
};

using KernelObject = std::variant<OpenedProcess, Snapshot>;

// The objects behind the live handles. Numbers are never handed out twice, so a closed handle
// stays refused even after later opens.
class HandleTable {
public:
    template <class T, class... Args>
    [[nodiscard]] Handle Add(Args&&... args) {
        const std::lock_guard lock(mutex_);
        // Steps of 4, as Windows hands them out; never 0 or -1.
        next_ += 4;
        objects_.try_emplace(next_, std::in_place_type<T>, std::forward<Args>(args)...);
        return next_;
    }

    // Runs `use` on the object of type T behind `handle` under the table's lock; false when the
    // table holds no such object.
    template <class T, class Use>
    bool With(Handle handle, Use use) {
        const std::lock_guard lock(mutex_);
        const auto found = objects_.find(handle);
        if (found == objects_.end()) {
            return false;
        }
        T* object = std::get_if<T>(&found->second);
        return object != nullptr && use(*object);
    }

    bool Remove(Handle handle) {
        const std::lock_guard lock(mutex_);
        return objects_.erase(handle) == 1;
    }

private:
    std::mutex mutex_;
    Handle next_ = 0;
    std::map<Handle, KernelObject> objects_;
};

[[nodiscard]] std::string ProcPath(pid_t pid, const char* entry) {
    return "/proc/" + std::to_string(pid) + "/" + entry;
}

// An entry of one thread of process `pid`; the leader's are the process's own.
[[nodiscard]] std::string TaskPath(pid_t pid, pid_t task, const char* entry) {
    return task == pid
               ? ProcPath(pid, entry)
               : "/proc/" + std::to_string(pid) + "/task/" + std::to_string(task) + "/" + entry;
}

// The whole of a /proc file, as the bytes the kernel gives.
[[nodiscard]] std::string ReadProcFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream whole;
    whole << file.rdbuf();
    return whole.str();
}

[[nodiscard]] std::string ReadProcFile(pid_t pid, const char* entry) {
    return ReadProcFile(ProcPath(pid, entry));
}

// The numeric entries of a /proc directory, in ascending order.
[[nodiscard]] std::vector<pid_t> NumberedEntries(const char* directory) {
    std::vector<pid_t> ids;
    std::unique_ptr<DIR, int (*)(DIR*)> listed(::opendir(directory), &::closedir);
    if (!listed) {
        return ids;
    }
    while (const dirent* entry = ::readdir(listed.get())) {
        char* end = nullptr;
        const long id = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && id > 0) {
            ids.push_back(static_cast<pid_t>(id));
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The fields of /proc/PID/stat from the third, the state, on; empty when the process is gone.
// The command name before them may hold any byte, line breaks and parentheses included, so they
// begin after the record's last ')'.
class StatFields {
public:
    explicit StatFields(const std::string& path) {
        const std::string record = ReadProcFile(path);
        const auto close = record.rfind(')');
        if (close == std::string::npos) {
            return;
        }
        std::istringstream fields(record.substr(close + 1));
        for (std::string field; fields >> field;) {
            fields_.push_back(std::move(field));
        }
    }

    // Field `number` as the proc(5) page counts them, from 1; empty when there is none.
    [[nodiscard]] std::string Text(std::size_t number) const {
        return number >= 3 && number - 3 < fields_.size() ? fields_[number - 3] : std::string();
    }
    [[nodiscard]] unsigned long long Number(std::size_t number) const {
        return std::strtoull(Text(number).c_str(), nullptr, 10);
    }
    [[nodiscard]] bool empty() const { return fields_.empty(); }

private:
    std::vector<std::string> fields_;
};

// A process that ended and waits to be reaped (a zombie), or one on its way out, runs no more.
[[nodiscard]] bool IsRunning(const StatFields& stat) {
    const std::string state = stat.Text(3);
    return !stat.empty() && state != "Z" && state != "X";
}

// The thread through which a process is reached: its leader, or, where the leader has ended
// while other threads run on (its memory went with it), one of those. Nothing once every thread
// has ended.
[[nodiscard]] std::optional<pid_t> LiveTask(pid_t pid, const StatFields& leader) {
    if (IsRunning(leader)) {
        return pid;
    }
    if (leader.empty()) {
        return std::nullopt;
    }
    const std::string tasks = ProcPath(pid, "task");
    for (const pid_t task : NumberedEntries(tasks.c_str())) {
        if (task != pid && IsRunning(StatFields(TaskPath(pid, task, "stat")))) {
            return task;
        }
    }
    return std::nullopt;
}

[[nodiscard]] std::optional<pid_t> LiveTask(pid_t pid) {
    return LiveTask(pid, StatFields(ProcPath(pid, "stat")));
}

// Kernel threads have no user memory, so none of them is listed.
[[nodiscard]] bool IsKernelThread(const StatFields& stat) {
    return (stat.Number(9) & kPfKthread) != 0;
}

// /proc also answers for the ID of each thread, which names no process unless it leads its group.
[[nodiscard]] bool IsThreadGroupLeader(pid_t pid) {
    std::istringstream status(ReadProcFile(pid, "status"));
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Tgid:")) {
            return std::strtol(line.c_str() + 5, nullptr, 10) == pid;
        }
    }
    return false;
}

// The kernel adds this to the link of an executable whose file was deleted.
constexpr std::string_view kDeletedSuffix = " (deleted)";

[[nodiscard]] bool IsSameFile(const std::string& path, const std::string& other) {
    struct stat a {};
    struct stat b {};
    return ::stat(path.c_str(), &a) == 0 && ::stat(other.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

[[nodiscard]] std::string FileName(std::string_view path) {
    return std::string(path.substr(path.rfind('/') + 1));
}

// The name of the executable: the file name of its path where this user may follow the link;
// else the command name, which the kernel cut to 15 bytes, told in full by the first word of
// the command line where that word's file name begins with it.
[[nodiscard]] std::string ExecutableName(pid_t pid, pid_t task) {
    std::array<char, 4096> target{};
    const std::string link = TaskPath(pid, task, "exe");
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length > 0 && static_cast<std::size_t>(length) < target.size()) {
        std::string path(target.data(), static_cast<std::size_t>(length));
        // A file may be named so in earnest: then the path still leads to the executable.
        if (path.ends_with(kDeletedSuffix) && !IsSameFile(path, link)) {
            path.resize(path.size() - kDeletedSuffix.size());
        }
        return FileName(path);
    }
    // The name may hold a line break of its own; only the one the kernel ends it with goes.
    std::string command = ReadProcFile(pid, "comm");
    if (command.ends_with('\n')) {
        command.pop_back();
    }
    const bool cut = command.size() == kCommLength;
    command.resize(CutToWholeCharacters(command, command.size()).size());
    if (cut && !command.empty()) {
        // A process may write anything there; only a word that agrees with the command name is
        // taken for it.
        const std::string commandLine = ReadProcFile(TaskPath(pid, task, "cmdline"));
        const std::string first = FileName(commandLine.substr(0, commandLine.find('\0')));
        if (first.starts_with(command)) {
            return first;
        }
    }
    return command;
}

// The C and POSIX locales name plain ASCII, or no character set at all; the system's file
// names are UTF-8 all the same, so they are read as such rather than lost to U+FFFD.
[[nodiscard]] const char* AnsiCodeSet() {
    const char* codeSet = ::nl_langinfo(CODESET);
    if (codeSet == nullptr || *codeSet == '\0' || std::strcmp(codeSet, "ANSI_X3.4-1968") == 0 ||
        std::strcmp(codeSet, "ASCII") == 0 || std::strcmp(codeSet, "US-ASCII") == 0) {
        return "UTF-8";
    }
    return codeSet;
}

class IconvConverter {
public:
    IconvConverter() : cd_(::iconv_open("UTF-8", AnsiCodeSet())) {}
    ~IconvConverter() {
        if (valid()) {
            static_cast<void>(::iconv_close(cd_));
        }
    }
    IconvConverter(const IconvConverter&) = delete;
    IconvConverter& operator=(const IconvConverter&) = delete;
    [[nodiscard]] bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Bytes that the code page cannot decode become U+FFFD, one for each byte.
    [[nodiscard]] std::string Convert(std::string_view bytes) {
        std::string text;
        std::array<char, 1024> chunk{};
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        while (inLeft > 0) {
            char* out = chunk.data();
            std::size_t outLeft = chunk.size();
            const std::size_t done = ::iconv(cd_, &in, &inLeft, &out, &outLeft);
            text.append(chunk.data(), chunk.size() - outLeft);
            if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
                text.append("\xEF\xBF\xBD");
                ++in;
                --inLeft;
                static_cast<void>(::iconv(cd_, nullptr, nullptr, nullptr, nullptr));
            }
        }
        return text;
    }

private:
    iconv_t cd_;
};

// Field 22 of the leader's stat record, which outlives the leader while other threads run:
// clock ticks from boot to the start. An ID comes round again only after the kernel has handed
// out all others, long after the tick has moved on.
[[nodiscard]] std::optional<std::uint64_t> StartTime(pid_t pid, const StatFields& stat) {
    const std::string start = stat.Text(22);
    if (start.empty() || !IsThreadGroupLeader(pid)) {
        return std::nullopt;
    }
    return std::strtoull(start.c_str(), nullptr, 10);
}

// The /proc directory of the process behind a handle, opened now; nothing when the process is
// gone, or its ID has passed to another since the handle was opened: the memory file found there
// must be the one the handle holds, which keeps its entry alive.
[[nodiscard]] std::optional<UniqueFd> OpenProcessDirectory(const OpenedProcess& opened) {
    UniqueFd directory(::open(TaskPath(opened.pid(), opened.task(), "").c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.valid()) {
        return std::nullopt;
    }
    const UniqueFd mem(::openat(directory.get(), "mem", O_RDONLY | O_CLOEXEC));
    struct stat held {};
    struct stat found {};
    if (!mem.valid() || ::fstat(opened.mem(), &held) != 0 || ::fstat(mem.get(), &found) != 0 ||
        held.st_dev != found.st_dev || held.st_ino != found.st_ino) {
        return std::nullopt;
    }
    return directory;
}

// The whole of a file, read through its descriptor; nothing on an error.
[[nodiscard]] std::optional<std::string> ReadWhole(int fd) {
    std::string whole;
    std::array<char, 65536> chunk{};
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return std::nullopt;
        }
        if (got == 0) {
            return whole;
        }
        whole.append(chunk.data(), static_cast<std::size_t>(got));
    }
}

[[nodiscard]] std::optional<std::uint64_t> HexField(std::string_view& line, char end) {
    std::uint64_t value = 0;
    const auto [stop, error] = std::from_chars(line.data(), line.data() + line.size(), value, 16);
    if (error != std::errc() || stop == line.data() + line.size() || *stop != end) {
        return std::nullopt;
    }
    line.remove_prefix(static_cast<std::size_t>(stop - line.data()) + 1);
    return value;
}

// Drops one field and the spaces after it.
void SkipField(std::string_view& line) {
    const auto space = line.find(' ');
    line.remove_prefix(space == std::string_view::npos ? line.size() : space);
    const auto next = line.find_first_not_of(' ');
    line.remove_prefix(next == std::string_view::npos ? line.size() : next);
}

// What the kernel's own names in /proc/PID/maps stand for.
[[nodiscard]] RegionKind KindOfNamed(std::string_view name) {
    if (name == "[heap]") {
        return RegionKind::Heap;
    }
    if (name == "[stack]" || name.starts_with("[stack:")) {
        return RegionKind::Stack;
    }
    if (name == "[vdso]") {
        return RegionKind::Vdso;
    }
    if (name.starts_with("[vvar")) {
        return RegionKind::Vvar;
    }
    if (name == "[vsyscall]") {
        return RegionKind::Vsyscall;
    }
    if (name.starts_with("[anon:")) {
        return RegionKind::Private;  // anonymous memory its program named
    }
    if (name.starts_with("[anon_shmem:")) {
        return RegionKind::MappedFile;
    }
    return RegionKind::Other;
}

// One line of /proc/PID/maps: "start-end perms offset dev inode name"; nothing when it is not.
[[nodiscard]] std::optional<MemoryRegion> ParseMapsLine(std::string_view line) {
    MemoryRegion region;
    const auto start = HexField(line, '-');
    const auto end = HexField(line, ' ');
    if (!start || !end || line.size() < 4) {
        return std::nullopt;
    }
    region.start = *start;
    region.end = *end;
    region.read = line[0] == 'r';
    region.write = line[1] == 'w';
    region.execute = line[2] == 'x';
    for (int field = 0; field < 4; ++field) {
        SkipField(line);  // the rights, the offset, the device and the inode
    }
    region.name = std::string(line);
    if (region.name.empty()) {
        region.kind = RegionKind::Private;
    } else if (region.name.front() == '[') {
        region.kind = KindOfNamed(region.name);
    } else {
        region.kind = RegionKind::MappedFile;
    }
    // The kernel's time pages and the old system call page are mapped from no memory that
    // another process may copy.
    region.readable =
        region.read && region.kind != RegionKind::Vvar && region.kind != RegionKind::Vsyscall;
    return region;
}

[[nodiscard]] std::optional<std::vector<MemoryRegion>> RegionsOf(const OpenedProcess& opened) {
    const std::optional<UniqueFd> directory = OpenProcessDirectory(opened);
    if (!directory) {
        return std::nullopt;
    }
    const UniqueFd maps(::openat(directory->get(), "maps", O_RDONLY | O_CLOEXEC));
    const std::optional<std::string> text =
        maps.valid() ? ReadWhole(maps.get()) : std::optional<std::string>();
    if (!text) {
        return std::nullopt;
    }
    std::vector<MemoryRegion> regions;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const auto lineEnd = rest.find('\n');
        const std::string_view line = rest.substr(0, lineEnd);
        rest.remove_prefix(lineEnd == std::string_view::npos ? rest.size() : lineEnd + 1);
        if (auto region = ParseMapsLine(line)) {
            regions.push_back(std::move(*region));
        }
    }
    // A file some of whose pages run as code is a program or a library: all its pages are its
    // image, its header and data too.
    std::set<std::string_view> images;
    for (const MemoryRegion& region : regions) {
        if (region.kind == RegionKind::MappedFile && region.execute) {
            images.insert(region.name);
        }
    }
    std::array<char, 4096> target{};
    const ssize_t length = ::readlinkat(directory->get(), "exe", target.data(), target.size());
    const std::string_view exe =
        length > 0 && static_cast<std::size_t>(length) < target.size()
            ? std::string_view(target.data(), static_cast<std::size_t>(length))
            : std::string_view();
    for (MemoryRegion& region : regions) {
        if (region.kind == RegionKind::MappedFile && images.contains(region.name)) {
            region.kind = RegionKind::Image;
        }
        region.ownImage = region.kind == RegionKind::Image && !exe.empty() && region.name == exe;
    }
    return regions;
}

// x86-64: a 64-bit process may map up to the last page below 2^47; a 32-bit one, on a 64-bit
// kernel, up to the last two pages below 4 GB.
constexpr std::uint64_t kUserEnd64 = 0x7FFF'FFFF'F000;
constexpr std::uint64_t kUserEnd32 = 0xFFFF'E000;

// The class of its executable file's ELF header says how wide a process's addresses are. Where
// that file may not be read (a FUSE mount of another user's), the memory tells: a 32-bit
// process never holds anything above 4 GB, a 64-bit one always has its stack there.
[[nodiscard]] std::optional<AddressSpace> AddressSpaceOf(const OpenedProcess& opened) {
    const std::optional<UniqueFd> directory = OpenProcessDirectory(opened);
    if (!directory) {
        return std::nullopt;
    }
    constexpr unsigned char kElfMagic[] = {0x7F, 'E', 'L', 'F'};
    constexpr unsigned char kElfClass32 = 1;
    constexpr unsigned char kElfClass64 = 2;
    const UniqueFd exe(::openat(directory->get(), "exe", O_RDONLY | O_CLOEXEC));
    std::array<unsigned char, 5> ident{};
    if (exe.valid() && ::pread(exe.get(), ident.data(), ident.size(), 0) == 5 &&
        std::memcmp(ident.data(), kElfMagic, sizeof(kElfMagic)) == 0 &&
        (ident[4] == kElfClass32 || ident[4] == kElfClass64)) {
        return ident[4] == kElfClass64 ? AddressSpace{.bits = 64, .userEnd = kUserEnd64}
                                       : AddressSpace{.bits = 32, .userEnd = kUserEnd32};
    }
    const std::optional<std::vector<MemoryRegion>> regions = RegionsOf(opened);
    if (!regions) {
        return std::nullopt;
    }
    const bool high = std::any_of(regions->begin(), regions->end(), [](const MemoryRegion& r) {
        return r.end > std::uint64_t{1} << 32;
    });
    return high ? AddressSpace{.bits = 64, .userEnd = kUserEnd64}
                : AddressSpace{.bits = 32, .userEnd = kUserEnd32};
}

class LinuxServices final : public ProcessServices {
public:
    Handle OpenProcess(std::uint32_t desiredAccess, bool inheritHandle,
                       std::uint32_t processId) override {
        const auto pid = static_cast<pid_t>(processId);
        if (pid <= 0) {
            return kNoHandle;
        }
        const std::optional<pid_t> task = LiveTask(pid);
        if (!task) {
            return kNoHandle;
        }
        const int flags = O_RDONLY | (inheritHandle ? 0 : O_CLOEXEC);
        const int memFd = ::open(TaskPath(pid, *task, "mem").c_str(), flags);
        if (memFd < 0) {
            return kNoHandle;
        }
        return handles_.Add<OpenedProcess>(pid, *task, memFd, desiredAccess);
    }

    bool ReadProcessMemory(Handle process, std::uint64_t baseAddress, void* buffer,
                           std::size_t size, std::uint32_t* bytesRead) override {
        if (bytesRead != nullptr) {
            *bytesRead = 0;
        }
        // The read is made outside the table's lock: one that never returns holds only itself.
        pid_t pid = 0;
        pid_t task = 0;
        const bool mayRead =
            handles_.With<OpenedProcess>(process, [&](const OpenedProcess& opened) {
                pid = opened.pid();
                task = opened.task();
                return opened.mayRead();
            });
        if (!mayRead) {
            return false;
        }
        const iovec local{.iov_base = buffer, .iov_len = size};
        const iovec remote{
            .iov_base = reinterpret_cast<void*>(static_cast<std::uintptr_t>(baseAddress)),
            .iov_len = size};
        const ssize_t copied = ::process_vm_readv(task, &local, 1, &remote, 1, 0);
        if (bytesRead != nullptr && copied > 0) {
            *bytesRead = static_cast<std::uint32_t>(copied);
        }
        // A thread read through in place of an ended leader may itself have ended, and its ID
        // gone to a new process: the bytes count only while it is still one of the process's
        // threads.
        const bool stillOurs = task == pid || ::access(TaskPath(pid, task, "").c_str(), F_OK) == 0;
        return copied >= 0 && static_cast<std::size_t>(copied) == size && stillOurs;
    }

    bool CloseHandle(Handle handle) override { return handles_.Remove(handle); }

    std::optional<AddressSpace> QueryAddressSpace(Handle process) override {
        std::optional<AddressSpace> space;
        static_cast<void>(handles_.With<OpenedProcess>(process, [&](const OpenedProcess& opened) {
            if (opened.mayQueryLimited()) {
                space = AddressSpaceOf(opened);
            }
            return true;
        }));
        return space;
    }

    std::optional<std::vector<MemoryRegion>> QueryRegions(Handle process) override {
        std::optional<std::vector<MemoryRegion>> regions;
        static_cast<void>(handles_.With<OpenedProcess>(process, [&](const OpenedProcess& opened) {
            if (opened.mayQuery()) {
                regions = RegionsOf(opened);
            }
            return true;
        }));
        return regions;
    }

    Handle CreateToolhelp32Snapshot(std::uint32_t flags, std::uint32_t) override {
        if ((flags & kTh32csSnapProcess) == 0) {
            return kInvalidHandleValue;
        }
        const std::vector<pid_t> ids = NumberedEntries("/proc");
        if (ids.empty()) {
            return kInvalidHandleValue;  // /proc is not there to be read
        }
        std::vector<ProcessInfo> processes;
        processes.reserve(ids.size());
        for (const pid_t pid : ids) {
            const StatFields stat(ProcPath(pid, "stat"));
            // No live task: every thread has ended, or the process went since /proc was read.
            const std::optional<pid_t> task = LiveTask(pid, stat);
            if (task && !IsKernelThread(stat)) {
                processes.push_back({static_cast<std::uint32_t>(pid), ExecutableName(pid, *task),
                                     StartTime(pid, stat)});
            }
        }
        return handles_.Add<Snapshot>(std::move(processes));
    }

    bool Process32First(Handle snapshot, PROCESSENTRY32* entry) override {
        return handles_.With<Snapshot>(snapshot,
                                       [&](Snapshot& taken) { return taken.Deliver(0, entry); });
    }

    bool Process32Next(Handle snapshot, PROCESSENTRY32* entry) override {
        return handles_.With<Snapshot>(
            snapshot, [&](Snapshot& taken) { return taken.Deliver(taken.next(), entry); });
    }

    std::optional<std::uint64_t> SnapshotStartTime(Handle snapshot,
                                                   const PROCESSENTRY32& entry) override {
        std::optional<std::uint64_t> start;
        static_cast<void>(handles_.With<Snapshot>(snapshot, [&](const Snapshot& taken) {
            start = taken.StartTime(entry);
            return true;
        }));
        return start;
    }

    // The name is the bytes the system holds, which AnsiToText reads in the locale's character set.
    std::optional<std::string> SnapshotName(Handle, const PROCESSENTRY32&) override {
        return std::nullopt;
    }

    std::string AnsiToText(std::string_view bytes) override {
        IconvConverter converter;
        if (!converter.valid()) {
            return std::string(bytes);
        }
        return converter.Convert(bytes);
    }

    // A file name holds no '/', so nothing of it is cut.
    char PathSeparator() const override { return '/'; }

    std::optional<std::uint64_t> ProcessStartTime(std::uint32_t processId) override {
        const auto pid = static_cast<pid_t>(processId);
        if (pid <= 0) {
            return std::nullopt;
        }
        const StatFields stat(ProcPath(pid, "stat"));
        return LiveTask(pid, stat) ? StartTime(pid, stat) : std::nullopt;
    }

private:
    HandleTable handles_;
};

}  // namespace

ProcessServices& SystemServices() {
    // Never destroyed: a read given up on may still be using them as the program ends.
    static LinuxServices* const services = new LinuxServices;
    return *services;
}

}  // namespace kernel
