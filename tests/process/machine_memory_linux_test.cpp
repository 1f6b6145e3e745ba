// What this process can still allocate, on Linux: its own limits and its cgroup's, against a
// child process that runs under a real limit.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>

#include "machine_memory.h"
#include "memory_cgroup_linux.h"

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
// The largest value stands for no limit, so taking the least of several rooms needs no special
// case.
constexpr std::uint64_t kNoLimit = std::numeric_limits<std::uint64_t>::max();

#if defined(__SANITIZE_ADDRESS__)
// A constant rather than conditional code around the test, so the test body is still compiled when
// it is skipped.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The name must include the colon, as the file writes it. Values there are in units of 1024 bytes,
// so "VmSize: 2048 kB" gives 2097152. A missing or unreadable entry gives 0, which the caller
// takes as a failure.
[[nodiscard]] std::uint64_t StatusBytes(const char* name) {
    std::ifstream status("/proc/self/status");
    for (std::string key; status >> key;) {
        std::uint64_t kibibytes = 0;
        if (key == name && status >> kibibytes) {
            return kibibytes * 1024;
        }
        // Drops the rest of the line, so that the next word read is again a key and not a value.
        status.ignore(4096, '\n');
    }
    return 0;
}

// Runs `check` in a forked child; what it returns, empty when all is well, comes back.
template <class Check>
[[nodiscard]] std::string InChild(Check check) {
    int report[2];
    if (::pipe(report) != 0) {
        return "pipe failed";
    }
    // A limit set in the child ends with it, so neither the test process nor the next case runs
    // under it.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        const std::string failure = check();
        // The failure text is the child's only report. The child then leaves through _exit, which
        // runs no exit handlers and does not flush output buffers copied from the parent.
        static_cast<void>(::write(report[1], failure.data(), failure.size()));
        ::_exit(0);
    }
    ::close(report[1]);
    std::string failure;
    char buffer[256];
    // The parent's write end is closed by now; were it open, read would never report the end and
    // this loop would hang. Reading before waiting also keeps a child with a long report from
    // blocking on a full pipe.
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof(buffer))) > 0;) {
        failure.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(report[0]);
    int status = 0;
    // A failed fork arrives here too: with no writer left the read ends at once, and the negative
    // ID is caught before waitpid could take it for any child. A crash in the check is reported
    // here as well.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return "the child did not end well: " + failure;
    }
    return failure;
}

// Under a soft limit that leaves `room` bytes above what the limit counts now, what is said to
// be left must lie within that room, and a block of that size must really be had.
TEST(AvailableMemoryOnLinux, CountsWhatTheProcessLimitsLeave) {
    if (kSanitized) {
        GTEST_SKIP() << "the address sanitizer holds terabytes of address space for itself";
    }
    struct Case {
        const char* what;
        int resource;
        const char* counted;
    };
    const Case cases[] = {
        {"RLIMIT_AS", RLIMIT_AS, "VmSize:"},
        {"RLIMIT_DATA", RLIMIT_DATA, "VmData:"},
    };
    constexpr std::uint64_t kRoom = 256 * kMiB;
    for (const Case& c : cases) {
        const std::string failure = InChild([&c]() -> std::string {
            // Measured in the child just before the limit is set, with the counter that belongs to
            // that limit, so the room above it is known.
            const std::uint64_t used = StatusBytes(c.counted);
            const rlimit limit{.rlim_cur = used + kRoom, .rlim_max = RLIM_INFINITY};
            if (used == 0 || ::setrlimit(c.resource, &limit) != 0) {
                return "the limit could not be set";
            }
            const std::uint64_t available = machine::AvailableMemory();
            // What the limit counts moves by a little as the C library trims its heap.
            if (available > kRoom + kMiB) {
                return "said to be left: " + std::to_string(available / kMiB) + " MiB of " +
                       std::to_string(kRoom / kMiB);
            }
            // Within a few MiB of the room, unless the machine itself has less.
            if (available + 8 * kMiB < kRoom && available + 8 * kMiB < kRoom / 2) {
                return "said to be left: only " + std::to_string(available / kMiB) + " MiB";
            }
            // The 4 MiB held back leave space for the allocator's own needs. At least 120 MiB are
            // available by this point, so the subtraction cannot wrap; with the full 256 MiB the
            // block is 252 MiB.
            void* block = std::malloc(available - 4 * kMiB);
            if (block == nullptr) {
                return "a block of what is said to be left could not be had";
            }
            std::free(block);
            // 260 MiB do not fit into a room of 256, so this must fail. If it succeeded, the limit
            // would not be in force and the checks above would prove nothing. Freeing null does
            // nothing.
            void* beyond = std::malloc(kRoom + 4 * kMiB);
            std::free(beyond);
            return beyond == nullptr ? "" : "the limit did not hold";
        });
        EXPECT_EQ(failure, "") << c.what;
    }
}

// Builds a small imitation of the cgroup tree from ordinary files, so that limits can be tried
// without changing real ones. The process ID in the directory name keeps test programs that run at
// once apart.
class CgroupTree : public testing::Test {
protected:
    void SetUp() override {
        top_ = std::filesystem::temp_directory_path() /
               ("nozoki-cgroup-" + std::to_string(::getpid()));
        // The root lies one level below top_, which leaves a place above it for files that must
        // not count.
        std::filesystem::create_directories(top_ / "root/a/b");
    }
    void TearDown() override { std::filesystem::remove_all(top_); }

    void Write(const std::string& file, const std::string& value) {
        // The temporary stream is closed at the end of the statement, so the value is in the file
        // before CgroupRoom reads it.
        std::ofstream(top_ / file) << value << "\n";
    }

    std::filesystem::path top_;
};

TEST_F(CgroupTree, TheRoomIsTheLeastLeftUnderAnyLimitUpToTheRoot) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> files;
        std::uint64_t room;
    };
    // Room at one level is its limit less its use, and the least one wins: 1000 - 400 is 600 for
    // the own cgroup, 900 - 800 is 100 for the parent, so 100. Use of 150 against a limit of 100
    // must give 0, not wrap around to a huge number. A level without files sets no limit.
    const Case cases[] = {
        {"no limit anywhere",
         {{"root/a/b/memory.max", "max"}, {"root/a/b/memory.current", "5"}},
         kNoLimit},
        {"the own cgroup's",
         {{"root/a/b/memory.max", "1000"}, {"root/a/b/memory.current", "400"}},
         600},
        {"a parent's, less than the own",
         {{"root/a/b/memory.max", "1000"},
          {"root/a/b/memory.current", "400"},
          {"root/a/memory.max", "900"},
          {"root/a/memory.current", "800"}},
         100},
        {"the root's own files count",
         {{"root/memory.max", "300"}, {"root/memory.current", "100"}},
         200},
        {"nothing above the root counts", {{"memory.max", "1"}, {"memory.current", "1"}}, kNoLimit},
        {"already past the limit",
         {{"root/a/memory.max", "100"}, {"root/a/memory.current", "150"}},
         0},
    };
    for (const Case& c : cases) {
        for (const auto& [file, value] : c.files) {
            Write(file, value);
        }
        // The root is passed with a trailing slash, while walking up from root/a/b reaches it
        // without one. The two must be taken as the same directory, or the walk would go on into
        // top_ and count the files there.
        EXPECT_EQ(machine::CgroupRoom(top_ / "root/a/b", top_ / "root/"), c.room) << c.what;
        // The tree is shared by all cases, so a file left behind would limit the next one.
        for (const auto& [file, value] : c.files) {
            std::filesystem::remove(top_ / file);
        }
    }
}

}  // namespace
