#pragma once

// A forked child of the test process, held until it is destroyed; Linux only.

#include <fcntl.h>
#include <linux/sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <stdexcept>

namespace testsupport {

// Runs on as a copy of the test process, its memory included, until destroyed. Given an ID, it
// asks the kernel for that ID (clone3 with set_tid, which needs CAP_CHECKPOINT_RESTORE); given a
// name, it takes that command name.
class HeldChild {
public:
    explicit HeldChild(pid_t id = 0, const char* name = nullptr) {
        int ready[2];
        int hold[2];
        if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(hold, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe2 failed");
        }
        pid_ = id == 0 ? ::fork() : CloneWithId(id);
        error_ = errno;
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(hold[1]);
            const char byte = name == nullptr || ::prctl(PR_SET_NAME, name) == 0 ? 'y' : 'n';
            static_cast<void>(::write(ready[1], &byte, 1));
            char discard = 0;
            while (::read(hold[0], &discard, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        hold_ = hold[1];
        char byte = 0;
        renamed_ = pid_ > 0 && ::read(ready[0], &byte, 1) == 1 && byte == 'y';
        ::close(ready[0]);
    }
    ~HeldChild() {
        ::close(hold_);
        if (pid_ > 0) {
            int status = 0;
            static_cast<void>(::waitpid(pid_, &status, 0));
        }
    }
    HeldChild(const HeldChild&) = delete;
    HeldChild& operator=(const HeldChild&) = delete;

    // Below 0 when no child could be started; error() then says why.
    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] int error() const { return error_; }
    [[nodiscard]] bool renamed() const { return renamed_; }

private:
    static pid_t CloneWithId(pid_t id) {
        clone_args args{};
        args.exit_signal = SIGCHLD;
        args.set_tid = reinterpret_cast<std::uintptr_t>(&id);
        args.set_tid_size = 1;
        return static_cast<pid_t>(::syscall(SYS_clone3, &args, sizeof(args)));
    }

    pid_t pid_ = -1;
    int error_ = 0;
    int hold_ = -1;
    bool renamed_ = false;
};

// Waits until the kernel's start clock (clock ticks since boot) has moved on from `start`, so
// that a process started now cannot share that start time.
inline void WaitForStartClockPast(std::uint64_t start) {
    const auto ticksPerSecond = static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK));
    for (;;) {
        timespec now{};
        if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0) {
            throw std::runtime_error("clock_gettime(CLOCK_BOOTTIME) failed");
        }
        const auto ticks = static_cast<std::uint64_t>(now.tv_sec) * ticksPerSecond +
                           static_cast<std::uint64_t>(now.tv_nsec) * ticksPerSecond / 1000000000;
        if (ticks > start) {
            return;
        }
        ::usleep(1000);
    }
}

}  // namespace testsupport
