// The process services on Linux. A process handle holds the read-only /proc/PID/mem descriptor,
// whose opening is the kernel's ptrace access check, without attaching to or stopping the
// target; reads go through process_vm_readv, which, like the Windows read, fails on pages the
// target itself may not read. Handles are numbers in a table of the back end's, so a stale or
// foreign one is refused, as Windows refuses it, rather than followed.

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <langinfo.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "kernel.h"

namespace kernel {

namespace {

constexpr unsigned long kPfKthread = 0x00200000;  // task flag of kernel threads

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
    [[nodiscard]] bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

class OpenedProcess {
public:
    OpenedProcess(pid_t pid, int memFd, bool mayRead) : pid_(pid), mem_(memFd), mayRead_(mayRead) {}
    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] bool mayRead() const { return mayRead_; }

private:
    pid_t pid_;
    UniqueFd mem_;  // held for the life of the handle, as the proof of access
    bool mayRead_;
};

struct ProcessInfo {
    std::uint32_t id;
    std::string exeName;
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
        const std::size_t length = std::min(process.exeName.size(), kMaxPath - 1);
        std::memcpy(entry->szExeFile, process.exeName.data(), length);
        entry->szExeFile[length] = '\0';
        return true;
    }
    [[nodiscard]] std::size_t next() const { return next_; }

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

// Kernel threads have no user memory, so they are not listed.
[[nodiscard]] bool IsUserProcess(pid_t pid) {
    std::ifstream stat(ProcPath(pid, "stat"));
    std::string line;
    if (!std::getline(stat, line)) {
        return false;
    }
    // The command name in parentheses may itself hold spaces and parentheses.
    const auto close = line.rfind(')');
    if (close == std::string::npos) {
        return false;
    }
    std::istringstream fields(line.substr(close + 1));
    std::string field;
    unsigned long flags = 0;
    for (int i = 3; i <= 9 && fields >> field; ++i) {
        if (i == 9) {
            flags = std::strtoul(field.c_str(), nullptr, 10);
        }
    }
    return (flags & kPfKthread) == 0;
}

[[nodiscard]] std::string ExecutableName(pid_t pid) {
    std::array<char, 4096> target{};
    const ssize_t length = ::readlink(ProcPath(pid, "exe").c_str(), target.data(), target.size());
    if (length > 0 && static_cast<std::size_t>(length) < target.size()) {
        const std::string path(target.data(), static_cast<std::size_t>(length));
        return path.substr(path.rfind('/') + 1);
    }
    std::ifstream comm(ProcPath(pid, "comm"));
    std::string name;
    std::getline(comm, name);
    return name;
}

[[nodiscard]] std::vector<pid_t> RunningProcessIds() {
    std::vector<pid_t> ids;
    std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), &::closedir);
    if (!proc) {
        return ids;
    }
    while (const dirent* entry = ::readdir(proc.get())) {
        char* end = nullptr;
        const long id = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && id > 0) {
            ids.push_back(static_cast<pid_t>(id));
        }
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

class IconvConverter {
public:
    IconvConverter() : cd_(::iconv_open("UTF-8", ::nl_langinfo(CODESET))) {}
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

class LinuxServices final : public ProcessServices {
public:
    Handle OpenProcess(std::uint32_t desiredAccess, bool inheritHandle,
                       std::uint32_t processId) override {
        const auto pid = static_cast<pid_t>(processId);
        if (pid <= 0) {
            return kNoHandle;
        }
        const int flags = O_RDONLY | (inheritHandle ? 0 : O_CLOEXEC);
        const int memFd = ::open(ProcPath(pid, "mem").c_str(), flags);
        if (memFd < 0) {
            return kNoHandle;
        }
        const bool mayRead = (desiredAccess & kProcessVmRead) != 0;
        return handles_.Add<OpenedProcess>(pid, memFd, mayRead);
    }

    bool ReadProcessMemory(Handle process, std::uint32_t baseAddress, void* buffer,
                           std::size_t size, std::uint32_t* bytesRead) override {
        if (bytesRead != nullptr) {
            *bytesRead = 0;
        }
        return handles_.With<OpenedProcess>(process, [&](const OpenedProcess& opened) {
            if (!opened.mayRead()) {
                return false;
            }
            const iovec local{.iov_base = buffer, .iov_len = size};
            const iovec remote{.iov_base = reinterpret_cast<void*>(std::uintptr_t{baseAddress}),
                               .iov_len = size};
            const ssize_t copied = ::process_vm_readv(opened.pid(), &local, 1, &remote, 1, 0);
            if (bytesRead != nullptr && copied > 0) {
                *bytesRead = static_cast<std::uint32_t>(copied);
            }
            return copied >= 0 && static_cast<std::size_t>(copied) == size;
        });
    }

    bool CloseHandle(Handle handle) override { return handles_.Remove(handle); }

    Handle CreateToolhelp32Snapshot(std::uint32_t flags, std::uint32_t) override {
        if ((flags & kTh32csSnapProcess) == 0) {
            return kInvalidHandleValue;
        }
        const std::vector<pid_t> ids = RunningProcessIds();
        if (ids.empty()) {
            return kInvalidHandleValue;  // /proc is not there to be read
        }
        std::vector<ProcessInfo> processes;
        processes.reserve(ids.size());
        for (const pid_t pid : ids) {
            // A process that ended since the directory was read fails this test too.
            if (IsUserProcess(pid)) {
                processes.push_back({static_cast<std::uint32_t>(pid), ExecutableName(pid)});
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

    std::string AnsiToText(std::string_view bytes) override {
        IconvConverter converter;
        if (!converter.valid()) {
            return std::string(bytes);
        }
        return converter.Convert(bytes);
    }

private:
    HandleTable handles_;
};

}  // namespace

ProcessServices& SystemServices() {
    static LinuxServices services;
    return services;
}

}  // namespace kernel
