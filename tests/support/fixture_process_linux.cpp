/*
 * Starts the fixture as a child process with a pipe on its standard input and another on its
 * standard output, and reserves memory at fixed addresses in the test process. The constructor
 * returns once the child has written its ready line. The input pipe's write end then stays open
 * until the destructor closes it, which is the child's signal to end.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fixture_layout.h"
#include "fixture_process.h"

extern char** environ;

namespace testsupport {

namespace {

class Pipe {
public:
    Pipe() {
        // Close-on-exec keeps the child from inheriting the original descriptors. If it held the
        // write end of its own input, it would never see end of file there. The copies made by
        // dup2 don't carry the flag.
        if (::pipe2(fds_, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe2 failed");
        }
    }
    ~Pipe() {
        CloseRead();
        CloseWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    int read() const { return fds_[0]; }
    int write() const { return fds_[1]; }
    // Hands the descriptor to the caller; the -1 left behind makes the destructor skip it.
    int ReleaseWrite() { return std::exchange(fds_[1], -1); }
    void CloseRead() { CloseOne(fds_[0]); }
    void CloseWrite() { CloseOne(fds_[1]); }

private:
    static void CloseOne(int& fd) {
        if (fd >= 0) {
            static_cast<void>(::close(std::exchange(fd, -1)));
        }
    }
    int fds_[2] = {-1, -1};
};

}  // namespace

FixtureProcess::FixtureProcess() : FixtureProcess(ExecutablePath()) {}

FixtureProcess::FixtureProcess(const std::string& executable)
    : FixtureProcess(executable, {executable}) {}

FixtureProcess::FixtureProcess(const std::string& executable,
                               const std::vector<std::string>& commandLine) {
    Pipe input;
    Pipe output;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input.read(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output.write(), STDOUT_FILENO);
    // posix_spawn wants pointers to non-const characters, so argv points into this copy, which
    // must stay unchanged until the call is over.
    std::vector<std::string> words = commandLine;
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned =
        ::posix_spawn(&child, executable.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        throw std::runtime_error(std::string("cannot start the fixture: ") +
                                 std::strerror(spawned));
    }
    pid_ = child;
    process_ = child;
    input_ = input.ReleaseWrite();
    // With this end still open here, the read below would block forever if the child died before
    // its ready line.
    output.CloseWrite();

    std::string line;
    char c = 0;
    while (::read(output.read(), &c, 1) == 1 && c != '\n') {
        line.push_back(c);
    }
    if (line != fixture::kReadyLine) {
        throw std::runtime_error("the fixture did not get ready: '" + line + "'");
    }
}

FixtureProcess::~FixtureProcess() {
    // Must come before waitpid: the child runs until its input ends, so waiting first would hang.
    static_cast<void>(::close(static_cast<int>(input_)));
    int status = 0;
    static_cast<void>(::waitpid(static_cast<pid_t>(process_), &status, 0));
}

std::string FixtureProcess::ExecutableName() {
    return std::filesystem::path(NOZOKI_FIXTURE_PATH).filename().string();
}

std::string FixtureProcess::ExecutablePath() {
    return NOZOKI_FIXTURE_PATH;
}

std::int32_t UnusedProcessId() {
    // Above the largest ID the kernel hands out (pid_max is at most 2^22).
    return 0x7FFFFFF0;
}

std::int32_t CurrentProcessId() {
    return ::getpid();
}

OwnRegion::OwnRegion(std::uint64_t address, std::size_t size) : size_(size) {
    void* region = ::mmap(reinterpret_cast<void*>(address), size, PROT_READ,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    // Only a mapping at exactly the requested address counts; otherwise address_ stays 0 and the
    // destructor unmaps nothing.
    if (region == reinterpret_cast<void*>(address)) {
        address_ = address;
    } else if (region != MAP_FAILED) {
        // A kernel before MAP_FIXED_NOREPLACE took it as a hint.
        static_cast<void>(::munmap(region, size));
    }
}

OwnRegion::~OwnRegion() {
    if (address_ != 0) {
        static_cast<void>(::munmap(reinterpret_cast<void*>(address_), size_));
    }
}

bool RunningUnderWine() {
    return false;
}

}  // namespace testsupport
