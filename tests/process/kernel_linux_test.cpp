// What the Linux process services promise beyond the shared contract.

#include <dirent.h>
#include <fcntl.h>
#include <linux/sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fixture_layout.h"
#include "fixture_process.h"
#include "held_child_linux.h"
#include "hex.h"
#include "process_operation.h"
#include "string_list.h"

using ProcessOperation::ReadMemory;
using ProcessOperation::ReadResult;

namespace {

using testsupport::HeldChild;

// Counts directory entries, so ".", ".." and the descriptor that reads the directory are included.
// The number is of use only when compared with another taken the same way.
int OpenDescriptorCount() {
    int count = 0;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (::readdir(fds) != nullptr) {
            ++count;
        }
        ::closedir(fds);
    }
    return count;
}

// Gives the text after the colon with its leading tab, as in "\tS (sleeping)", which is why the
// callers compare with "\tS" and "\t0". It is empty when the process or the field is not there.
std::string StatusField(std::int32_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            return line.substr(field.size() + 1);
        }
    }
    return {};
}

// The name row of a process in a fresh list, if it is listed.
std::optional<std::string> ListedName(std::int32_t pid) {
    testsupport::StringList names;
    testsupport::StringList ids;
    if (ProcessOperation::ListProcesses(names, ids) != ProcessOperation::ListResult::Listed) {
        return std::nullopt;
    }
    // The two lists run in parallel: the place of the ID in one is the place of its name in the
    // other.
    const auto row = std::find(ids.rows.begin(), ids.rows.end(), std::to_string(pid));
    if (row == ids.rows.end()) {
        return std::nullopt;
    }
    return names.rows[static_cast<std::size_t>(row - ids.rows.begin())];
}

// A child of this process that runs until it is destroyed: under another command name if one
// is given, with the given ID if one is asked for.
// Sets the locale of this process for as long as it lives.
class ScopedLocale {
public:
    // The string setlocale returns may be overwritten by the next call, so it is copied into
    // previous_ before the locale is changed.
    explicit ScopedLocale(const char* name) : previous_(std::setlocale(LC_ALL, nullptr)) {
        // A locale that is not installed leaves the old one in force; set() lets the test notice.
        set_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;
    [[nodiscard]] bool set() const { return set_; }

private:
    std::string previous_;
    bool set_ = false;
};

// Runs `work` in a child that has given up root for nobody, and gives its exit code.
int ExitCodeAsNobody(const std::function<int()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        // The group goes first: once the user is no longer root, the process may not change its
        // group.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            ::_exit(100);
        }
        ::_exit(work());
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// What a user who may not trace `pid` sees of it: nobody, where the tests run as root, else
// this user, whom an undumpable target refuses as well.
struct OthersView {
    bool followsExecutable = false;
    std::optional<std::string> name;
};

// As root, the look is taken in a forked child that has become nobody, and its answer comes back
// through a pipe as text. Otherwise this process looks for itself. A failure anywhere in the child
// or the pipe throws, so it cannot pass for "sees nothing".
OthersView AsAnotherUser(std::int32_t pid) {
    const auto look = [pid] {
        OthersView view;
        std::error_code error;
        // With an error code given, read_symlink returns an empty path on failure instead of
        // throwing, so a non-empty path means the link could be followed.
        view.followsExecutable =
            !std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).empty();
        view.name = ListedName(pid);
        return view;
    };
    if (::geteuid() != 0) {
        return look();
    }
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2 failed");
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        constexpr uid_t kNobody = 65534;
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            ::_exit(100);
        }
        const OthersView view = look();
        // One letter for the link, then "n" and the name, or "-" for no name: "-nview" is a
        // process listed as view whose link is closed, "--" one that is neither followed nor
        // listed.
        const std::string answer =
            std::string(view.followsExecutable ? "f" : "-") + (view.name ? "n" + *view.name : "-");
        const bool written =
            ::write(pipe[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        ::_exit(written ? 0 : 101);
    }
    ::close(pipe[1]);
    std::string answer;
    char chunk[512];
    // The read ends with 0 once no write end is open, which is why this process closed its own
    // copy first. Reading to the end before waitpid also keeps a child with a long answer from
    // blocking on a full pipe.
    for (ssize_t got; (got = ::read(pipe[0], chunk, sizeof(chunk))) > 0;) {
        answer.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(pipe[0]);
    int status = 0;
    // Even the shortest answer, "--", has two bytes, so anything less was cut short.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0 || answer.size() < 2) {
        throw std::runtime_error("the look as nobody failed");
    }
    OthersView view;
    view.followsExecutable = answer[0] == 'f';
    // The marker keeps an empty name apart from no name at all.
    if (answer[1] == 'n') {
        view.name = answer.substr(2);
    }
    return view;
}

// A copy of the fixture under another file name, removed again on destruction.
class FixtureCopy {
public:
    // The copy is placed beside the original, and one left behind by an earlier run is
    // overwritten.
    explicit FixtureCopy(const std::string& name)
        : path_(std::filesystem::path(testsupport::FixtureProcess::ExecutablePath()).parent_path() /
                name) {
        std::filesystem::copy_file(testsupport::FixtureProcess::ExecutablePath(), path_,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    ~FixtureCopy() {
        // The error code keeps remove from throwing out of a destructor. Linux lets a file go
        // while a process still runs from it.
        std::error_code error;
        std::filesystem::remove(path_, error);
    }
    FixtureCopy(const FixtureCopy&) = delete;
    FixtureCopy& operator=(const FixtureCopy&) = delete;
    [[nodiscard]] std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// Each round takes one way that succeeds and three that fail, at an unmapped address, a malformed
// address and a missing process, and then a full listing. A descriptor lost on one of them would
// add 200 to the count.
TEST(LinuxServices, NoDescriptorLeaksAfterManyReadsThatSucceedAndFail) {
    testsupport::FixtureProcess target;
    // Counted after the fixture has started, so that descriptors held for it are in both counts.
    const int before = OpenDescriptorCount();
    for (int i = 0; i < 200; ++i) {
        std::string hex;
        ASSERT_EQ(ReadMemory(target.pid(), "400000", 1024, hex), ReadResult::Success);
        ASSERT_EQ(ReadMemory(target.pid(), "30000000", 1024, hex), ReadResult::ReadFailed);
        ASSERT_EQ(ReadMemory(target.pid(), "40000x", 1024, hex), ReadResult::InvalidArgument);
        ASSERT_EQ(ReadMemory(testsupport::UnusedProcessId(), "400000", 1024, hex),
                  ReadResult::OpenFailed);
        testsupport::StringList names;
        testsupport::StringList ids;
        ASSERT_EQ(ProcessOperation::ListProcesses(names, ids),
                  ProcessOperation::ListResult::Listed);
    }
    EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST(LinuxServices, AnOpenHandleIsNotInheritedAndAsksForTheReadRight) {
    testsupport::FixtureProcess target;
    kernel::ProcessServices& services = kernel::SystemServices();
    const int before = OpenDescriptorCount();
    const kernel::Handle handle =
        services.OpenProcess(kernel::kProcessVmRead | kernel::kProcessVmOperation, false,
                             static_cast<std::uint32_t>(target.pid()));
    ASSERT_NE(handle, kernel::kNoHandle);
    // An open process costs exactly one descriptor, the one found by its link text below.
    EXPECT_EQ(OpenDescriptorCount(), before + 1);
    const std::string mem = "/proc/" + std::to_string(target.pid()) + "/mem";
    std::vector<int> memFds;
    // The iterator's own descriptor shows up here as well, but its link does not lead to the
    // target's mem file.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == mem) {
            memFds.push_back(std::stoi(entry.path().filename().string()));
        }
    }
    ASSERT_EQ(memFds.size(), 1u) << mem;
    // Close-on-exec is how Linux expresses a handle that is not inherited: a program started by
    // this process must not receive access to the target's memory.
    EXPECT_NE(::fcntl(memFds[0], F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_TRUE(services.CloseHandle(handle));

    // Without the read right the handle reads nothing.
    const kernel::Handle weak = services.OpenProcess(kernel::kProcessVmOperation, false,
                                                     static_cast<std::uint32_t>(target.pid()));
    ASSERT_NE(weak, kernel::kNoHandle);
    char byte = 0;
    std::uint32_t read = 0;
    // The same address can be read with a full handle, so the missing right is what makes this
    // fail.
    EXPECT_FALSE(services.ReadProcessMemory(weak, fixture::kImageBase, &byte, 1, &read));
    EXPECT_TRUE(services.CloseHandle(weak));
}

TEST(LinuxServices, AHandleTheServicesNeverGaveIsRefused) {
    kernel::ProcessServices& services = kernel::SystemServices();
    int local = 0;
    // The last value is the address of a live object: services that followed a handle as a pointer
    // would find readable memory there instead of crashing, and must still refuse it.
    const kernel::Handle never[] = {kernel::kNoHandle, kernel::kInvalidHandleValue, 1, 0x12345,
                                    reinterpret_cast<kernel::Handle>(&local)};
    for (const kernel::Handle handle : never) {
        char byte = 0;
        std::uint32_t read = 0;
        kernel::PROCESSENTRY32 entry{};
        // Filled in so that the handle is the only thing wrong with the calls below.
        entry.dwSize = sizeof(entry);
        EXPECT_FALSE(services.ReadProcessMemory(handle, fixture::kImageBase, &byte, 1, &read))
            << handle;
        EXPECT_FALSE(services.Process32First(handle, &entry)) << handle;
        EXPECT_FALSE(services.Process32Next(handle, &entry)) << handle;
        EXPECT_FALSE(services.CloseHandle(handle)) << handle;
    }
}

TEST(LinuxServices, ReadingNeitherAttachesToNorStopsTheTarget) {
    testsupport::FixtureProcess target;
    // Once ready, the fixture goes to sleep on its input, though on a busy machine not at once.
    for (int tries = 0; tries < 5000 && StatusField(target.pid(), "State").substr(0, 2) != "\tS";
         ++tries) {
        ::usleep(1000);
    }
    // The loop above gives up after 5000 waits of a millisecond or more; without this check a
    // fixture that is still busy would make the later state check fail for the wrong reason.
    ASSERT_EQ(StatusField(target.pid(), "State").substr(0, 2), "\tS");
    std::string hex;
    ASSERT_EQ(ReadMemory(target.pid(), "400000", 1 << 20, hex), ReadResult::Success);
    // TracerPid is 0 while nobody traces the process. An attach would show its tracer here, and a
    // stopped target would show another state than S below.
    EXPECT_EQ(StatusField(target.pid(), "TracerPid"), "\t0");
    EXPECT_EQ(StatusField(target.pid(), "State").substr(0, 2), "\tS");
}

TEST(LinuxServices, TheSnapshotIsInAscendingIdOrder) {
    testsupport::StringList names;
    testsupport::StringList ids;
    ASSERT_EQ(ProcessOperation::ListProcesses(names, ids), ProcessOperation::ListResult::Listed);
    ASSERT_FALSE(ids.rows.empty());
    // Compared as numbers, since as text "10" would come before "9".
    EXPECT_TRUE(std::is_sorted(
        ids.rows.begin(), ids.rows.end(),
        [](const std::string& a, const std::string& b) { return std::stol(a) < std::stol(b); }));
    // The lister does not leave itself out.
    const auto self = std::find(ids.rows.begin(), ids.rows.end(), std::to_string(::getpid()));
    ASSERT_NE(self, ids.rows.end());
}

TEST(LinuxServices, KernelThreadsAreNotListed) {
    // kthreadd, the parent of all kernel threads, is process 2 where the kernel's own processes
    // can be seen at all.
    std::ifstream stat("/proc/2/stat");
    std::string line;
    // In a container, process 2 may be an ordinary program, so the name is checked as well as the
    // number.
    if (!std::getline(stat, line) || line.find("(kthreadd)") == std::string::npos) {
        GTEST_SKIP() << "no kernel threads are visible here";
    }
    testsupport::StringList names;
    testsupport::StringList ids;
    ASSERT_EQ(ProcessOperation::ListProcesses(names, ids), ProcessOperation::ListResult::Listed);
    EXPECT_EQ(std::find(ids.rows.begin(), ids.rows.end(), "2"), ids.rows.end());
}

TEST(LinuxServices, ACommandNameWithALineBreakOrParenthesesDoesNotHideTheProcess) {
    // The name stands between parentheses in /proc/PID/stat, and its line break used to end
    // the record early.
    for (const char* name : {"line\nbreak", "a) b (c\n) d"}) {
        const HeldChild child(0, name);
        // If the new name did not take, the child would be listed correctly without having tested
        // anything.
        ASSERT_TRUE(child.renamed()) << name;
        // The executable's name is listed, not the command name.
        EXPECT_EQ(ListedName(child.pid()),
                  std::filesystem::read_symlink("/proc/self/exe").filename().string())
            << name;
        if (::geteuid() == 0) {
            // Another user cannot follow the executable link and is shown the command name.
            EXPECT_EQ(ExitCodeAsNobody([&] { return ListedName(child.pid()) == name ? 0 : 1; }), 0)
                << name;
        }
    }
}

// Linux appends " (deleted)" to the executable link once the file is gone. The lister has to take
// that off, yet leave it on a file whose real name ends the same way; the two rows hold both
// sides.
TEST(LinuxServices, AnExecutableWhoseFileIsGoneIsListedByItsOwnName) {
    struct Case {
        const char* what;
        std::string file;
        bool deleted;
    };
    // The process ID keeps test programs that run at the same time in one directory from taking
    // each other's files.
    const std::string suffix = "-" + std::to_string(::getpid());
    const Case cases[] = {
        {"deleted after start", "gone-target" + suffix, true},
        {"a name that merely ends so", "kept-target" + suffix + " (deleted)", false},
    };
    const std::filesystem::path original = testsupport::FixtureProcess::ExecutablePath();
    for (const Case& c : cases) {
        const std::filesystem::path copy = original.parent_path() / c.file;
        std::filesystem::copy_file(original, copy,
                                   std::filesystem::copy_options::overwrite_existing);
        // The target must be running before the file is removed, or there would be nothing left to
        // start.
        const testsupport::FixtureProcess target(copy.string());
        if (c.deleted) {
            std::filesystem::remove(copy);
        }
        EXPECT_EQ(ListedName(target.pid()), c.file) << c.what;
        std::filesystem::remove(copy);
    }
}

TEST(LinuxServices, ANameIsAllThatFollowsTheLastSlashOfItsPath) {
    // Backslashes part Windows paths only; here they are characters of the name.
    for (const std::string name : {"back\\slash", "C:\\TOOLS\\VIEW.EXE", "\\"}) {
        const FixtureCopy copy(name + "-" + std::to_string(::getpid()));
        const testsupport::FixtureProcess target(copy.path());
        EXPECT_EQ(ListedName(target.pid()), name + "-" + std::to_string(::getpid()));
    }
}

// Where the executable link is closed, the lister has the command name, cut at 15 bytes, and the
// first word of the command line, which the process can set as it likes. The rows show the word
// used for the whole name when it continues the command name, and dropped when it does not.
TEST(LinuxServices, AnotherUsersProcessIsListedByItsWholeNameFromItsCommandLine) {
    // The kernel keeps 15 bytes of the name as the command name: here the first two of ﾃ.
    const std::string name = "nzqA日本語ﾃｽﾄ";
    // nzqA is 4 bytes and 日本語 9, making 13; the two bytes of ﾃ that would fill up the 15 are left
    // out.
    const std::string commandName = "nzqA日本語";
    // The name is 4 + 9 + 9 = 22 bytes and the x makes 23. With 100 more characters of 3 bytes the
    // word is 323 long, of which 23 + 78 * 3 = 257 remain, as a 79th character would reach 260.
    std::string longWord = name + "x";
    for (int i = 0; i < 100; ++i) {
        longWord += "字";
    }
    struct Case {
        const char* what;
        std::string file;
        std::optional<std::string> firstWord;  // the file's path where nothing is given
        std::string listed;
    };
    const Case cases[] = {
        {"the path as the first word", name, std::nullopt, name},
        {"a bare name as the first word", name, name, name},
        {"no first word: the command name, its cut character left out", name, "", commandName},
        {"a first word that is not the command name's", name, "/usr/bin/other", commandName},
        // 23 bytes, then 字 (3 bytes) as often as fits in 259.
        {"a first word too long for the record, cut between characters", name, longWord,
         longWord.substr(0, 23 + 78 * 3)},
        {"a short name whole, whatever the first word", "short-nzq", "/usr/bin/other", "short-nzq"},
    };
    for (const Case& c : cases) {
        const FixtureCopy copy(c.file);
        // The first argument becomes the target's first command-line word, whatever its file is
        // called; the second tells the fixture to make itself undumpable, which closes its
        // executable link to other users.
        const testsupport::FixtureProcess target(
            copy.path(), {c.firstWord.value_or(copy.path()), fixture::kUndumpable});
        const OthersView view = AsAnotherUser(target.pid());
        // With the link open the name would come from there, and the rows about the command line
        // would prove nothing.
        if (view.followsExecutable) {
            GTEST_SKIP() << "this user may trace every process and follows every executable link";
        }
        EXPECT_EQ(view.name, c.listed) << c.what;
        // Root may follow the link in spite of the undumpable flag, so it sees the real file name
        // in each row. Any other user gets the same name as in the look above.
        EXPECT_EQ(ListedName(target.pid()), ::geteuid() == 0 ? c.file : c.listed) << c.what;
    }
}

TEST(LinuxServices, AProcessWhoseMainThreadEndedIsListedReadAndKeepsItsStartTime) {
    const std::string path = testsupport::FixtureProcess::ExecutablePath();
    // The fixture's main thread ends while another thread lives on, so the process still has
    // memory to read.
    const testsupport::FixtureProcess target(path, {path, fixture::kLeaderExits});
    std::ifstream stat("/proc/" + std::to_string(target.pid()) + "/stat");
    std::string record;
    ASSERT_TRUE(std::getline(stat, record));
    // The state follows the closing parenthesis of the name. Z here makes sure the main thread has
    // really ended before the listing is judged; a lister that drops every Z would lose this live
    // process.
    ASSERT_NE(record.find(") Z "), std::string::npos) << record;

    testsupport::StringList names;
    testsupport::StringList ids;
    ProcessOperation::StartTimes starts;
    ASSERT_EQ(ProcessOperation::ListProcesses(names, ids, starts),
              ProcessOperation::ListResult::Listed);
    const auto row = std::find(ids.rows.begin(), ids.rows.end(), std::to_string(target.pid()));
    ASSERT_NE(row, ids.rows.end());
    const auto index = static_cast<std::size_t>(row - ids.rows.begin());
    EXPECT_EQ(names.rows[index], testsupport::FixtureProcess::ExecutableName());
    // Asked for by ID alone, outside any listing; it must equal the listed time, or a caller
    // comparing the two would take the process for another one.
    const std::optional<std::uint64_t> started =
        kernel::SystemServices().ProcessStartTime(static_cast<std::uint32_t>(target.pid()));
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(starts[index], started);

    std::string hex;
    // The memory belongs to the process and not to its first thread, so the known bytes are still
    // there.
    ASSERT_EQ(ReadMemory(target.pid(), testsupport::Hex8(fixture::kKnownBase), 1024, hex),
              ReadResult::Success);
    EXPECT_EQ(hex, testsupport::KnownHex(0, 1024));
}

// The C locale promises nothing beyond ASCII, so a conversion that went by the locale alone would
// lose a name like 表.exe. The services have to take the bytes as UTF-8 there.
TEST(LinuxServices, InTheCLocaleNamesAreTakenAsUtf8) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    // The third row gives its length, 3 + 1 + 5 = 9, because a string built from the literal alone
    // would end at the NUL. What stands after the NUL is converted like the rest.
    const Case cases[] = {
        {"plain.exe", "plain.exe"},
        {"\xE8\xA1\xA8.exe", "\xE8\xA1\xA8.exe"},
        {std::string("\xE3\x81\x82\0stale", 9), std::string("\xE3\x81\x82\0stale", 9)},
        // Bytes that are not UTF-8 still become U+FFFD, one each.
        {"a\xFF\xFEz", "a\xEF\xBF\xBD\xEF\xBF\xBDz"},
    };
    for (const char* locale : {"C", "POSIX"}) {
        // Lives for one round of the loop, so each locale is set from the original one and the
        // original is back when the test ends.
        const ScopedLocale scoped(locale);
        ASSERT_TRUE(scoped.set()) << locale;
        for (const Case& c : cases) {
            EXPECT_EQ(kernel::SystemServices().AnsiToText(c.bytes), c.text) << locale;
        }
    }
}

// The counterpart to the process whose main thread ended: its record shows Z as well, but here no
// other thread is left, so it counts as gone.
TEST(LinuxServices, AProcessThatEndedButIsNotReapedIsNeitherListedNorGivesAStartTime) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(0);
    }
    // Collects the child on every way out of the test, including a failed ASSERT, which returns at
    // once.
    struct Reaper {
        pid_t pid;
        ~Reaper() {
            int status = 0;
            static_cast<void>(::waitpid(pid, &status, 0));
        }
    } reaper{child};
    // Waits for the end but leaves the child a zombie.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    std::ifstream stat("/proc/" + std::to_string(child) + "/stat");
    std::string record;
    ASSERT_TRUE(std::getline(stat, record));
    // Makes sure that the child is still a zombie; had it been collected already, the checks below
    // would pass for a process that does not exist.
    ASSERT_NE(record.find(") Z "), std::string::npos) << record;

    EXPECT_EQ(ListedName(child), std::nullopt);
    EXPECT_EQ(kernel::SystemServices().ProcessStartTime(static_cast<std::uint32_t>(child)),
              std::nullopt);
}

// A process ID alone does not identify a process over time, but the ID together with the start
// time does. The test gives one ID to two children in turn and expects their times to differ.
TEST(LinuxServices, AnIdThatComesRoundAgainGivesAnotherStartTime) {
    kernel::ProcessServices& services = kernel::SystemServices();
    pid_t id = 0;
    std::optional<std::uint64_t> first;
    {
        const HeldChild earlier;
        id = earlier.pid();
        first = services.ProcessStartTime(static_cast<std::uint32_t>(id));
    }
    ASSERT_TRUE(first.has_value());
    // The child was ended when it left the block above, so its ID must give nothing until someone
    // else has it.
    EXPECT_EQ(services.ProcessStartTime(static_cast<std::uint32_t>(id)), std::nullopt);

    // The kernel hands an ID out again only once it has gone round all others; a test cannot
    // wait for that, but may ask for the ID, once the start clock has moved on.
    testsupport::WaitForStartClockPast(*first);
    // A process started within the same tick of the start clock would show an equal time, hence
    // the wait just above.
    const HeldChild again(id);
    // The kernel may refuse the request for lack of privilege, which says nothing about the
    // services, so the test is skipped.
    if (again.pid() < 0) {
        GTEST_SKIP() << "cannot ask for a process ID here (clone3 with set_tid needs "
                        "CAP_CHECKPOINT_RESTORE): "
                     << std::strerror(again.error());
    }
    ASSERT_EQ(again.pid(), id);
    const std::optional<std::uint64_t> next =
        services.ProcessStartTime(static_cast<std::uint32_t>(id));
    ASSERT_TRUE(next.has_value());
    EXPECT_NE(*next, *first);
}

// Linux lets /proc/TID be opened for any thread although a listing of /proc leaves it out, so the
// mere presence of that directory does not prove a process.
TEST(LinuxServices, AThreadIdIsNoProcessId) {
    std::promise<pid_t> started;
    std::promise<void> done;
    // The thread reports its ID and then waits, so that it is certainly alive while its ID is
    // looked up.
    std::thread thread([&] {
        started.set_value(::gettid());
        done.get_future().wait();
    });
    const pid_t tid = started.get_future().get();
    const std::optional<std::uint64_t> startTime =
        kernel::SystemServices().ProcessStartTime(static_cast<std::uint32_t>(tid));
    // The answer is already stored, so the thread can be let go and joined before it is judged.
    done.set_value();
    thread.join();
    EXPECT_EQ(startTime, std::nullopt);
    // The process's own ID, asked for in the same way, shows that the refusal above is about the
    // thread.
    EXPECT_TRUE(kernel::SystemServices()
                    .ProcessStartTime(static_cast<std::uint32_t>(::getpid()))
                    .has_value());
}

TEST(LinuxServices, AnUnprivilegedUserCannotReadARootProcess) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to start a process as another user";
    }
    testsupport::FixtureProcess rootOwned;
    // The child inherits the fixture's ID and attempts the read as nobody. Its exit code is the
    // ReadResult, or 101 if the failed read touched the output string.
    const int result = ExitCodeAsNobody([&] {
        std::string hex = "before";
        const ReadResult read = ReadMemory(rootOwned.pid(), "400000", 1024, hex);
        return hex == "before" ? static_cast<int>(read) : 101;
    });
    EXPECT_EQ(result, static_cast<int>(ReadResult::OpenFailed));
}

using ProcessOperation::AddressDigits;
using ProcessOperation::Region;

// Throws because a gtest ASSERT cannot be used in a function that returns a value; an exception
// fails the calling test just as well.
std::vector<Region> MapOf(std::int32_t pid) {
    std::vector<Region> regions;
    if (ProcessOperation::ListRegions(pid, regions) != ReadResult::Success) {
        throw std::runtime_error("no map of " + std::to_string(pid));
    }
    return regions;
}

std::string HexOfAddress(std::uint64_t address) {
    // 64 bits take at most 16 hex digits, and the NUL makes 17.
    char text[17];
    std::snprintf(text, sizeof(text), "%llX", static_cast<unsigned long long>(address));
    return text;
}

// The first bytes of a region, through the read the dump makes.
std::string FirstBytes(std::int32_t pid, const Region& region, std::int32_t count) {
    std::string hex;
    const ReadResult read =
        ReadMemory(pid, HexOfAddress(region.start), count, hex, AddressDigits::Twelve);
    // A failed read becomes text that cannot equal any hex dump, so the comparison in the test
    // fails and prints the code.
    return read == ReadResult::Success ? hex : "read " + std::to_string(static_cast<int>(read));
}

TEST(LinuxServices, TheMapNamesTheKernelsRegionsAndTellsTheProgramFromItsLibraries) {
    const testsupport::FixtureProcess target;
    const std::vector<Region> regions = MapOf(target.pid());
    // The map shows the resolved path, so symbolic links and dots are taken out of the expected
    // one.
    const std::string exe =
        std::filesystem::canonical(testsupport::FixtureProcess::ExecutablePath()).string();
    const auto count = [&](auto&& which) {
        return std::count_if(regions.begin(), regions.end(), which);
    };
    const auto kind = [](kernel::RegionKind k) {
        return [k](const Region& r) { return r.kind == k; };
    };
    EXPECT_EQ(count(kind(kernel::RegionKind::Stack)), 1);

    const Region* firstOwn = nullptr;
    bool libcRuns = false;
    for (const Region& region : regions) {
        if (region.ownImage) {
            EXPECT_EQ(region.name, exe);
            EXPECT_EQ(region.kind, kernel::RegionKind::Image);
            // Keeps the first own region in list order, whose first bytes are checked further
            // down.
            firstOwn = firstOwn == nullptr ? &region : firstOwn;
        } else {
            EXPECT_NE(region.name, exe) << std::hex << region.start;
        }
        if (region.name.find("/libc.so") != std::string::npos) {
            EXPECT_EQ(region.kind, kernel::RegionKind::Image) << std::hex << region.start;
            // A library is mapped in several pieces with different rights; one executable piece
            // among them is enough.
            libcRuns = libcRuns || region.execute;
        }
        switch (region.kind) {
            case kernel::RegionKind::Vdso:
                EXPECT_EQ(region.name, "[vdso]");
                EXPECT_TRUE(region.readable);
                // The kernel's code in every process is a library of its own.
                EXPECT_EQ(FirstBytes(target.pid(), region, 4), "7F454C46");
                break;
            case kernel::RegionKind::Vvar:
            // These two are listed but not offered for reading, so a dump built from the map does
            // not try them and fail.
            case kernel::RegionKind::Vsyscall:
                EXPECT_FALSE(region.readable) << region.name;
                break;
            case kernel::RegionKind::Heap:
                EXPECT_EQ(region.name, "[heap]");
                break;
            default:
                break;
        }
    }
    // Without this, a map with no libc in it would pass the loop without checking a library.
    EXPECT_TRUE(libcRuns);
    ASSERT_NE(firstOwn, nullptr);
    // 7F 45 4C 46 is the start of an ELF file, so the first own region begins with the program's
    // own header.
    EXPECT_EQ(FirstBytes(target.pid(), *firstOwn, 4), "7F454C46");
    // The fixture's own blocks are memory of its own, with no name.
    const auto known = std::find_if(regions.begin(), regions.end(),
                                    [](const Region& r) { return r.start == fixture::kKnownBase; });
    ASSERT_NE(known, regions.end());
    EXPECT_EQ(known->kind, kernel::RegionKind::Private);
    EXPECT_EQ(known->name, "");
}

// Maps a file of one page into this process and lists its own regions. The mapping keeps the
// contents alive after both the descriptor and the file name are gone.
TEST(LinuxServices, AFileMappedAsDataIsAMappedFileAndItsSharedPagesRead) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("nozoki-mapped-" + std::to_string(::getpid()));
    {
        std::ofstream file(path, std::ios::binary);
        file << std::string(4096, 'M');
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    void* mapped = ::mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    std::filesystem::remove(path);
    ASSERT_NE(mapped, MAP_FAILED);
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    // Taken while the page is still mapped. The checks come after the unmapping, so a failed one
    // cannot leave the page behind.
    const std::vector<Region> regions = MapOf(::getpid());
    ::munmap(mapped, 4096);
    // mmap returns the start of the mapping, so an equal start address finds its region.
    const auto region = std::find_if(regions.begin(), regions.end(),
                                     [&](const Region& r) { return r.start == start; });
    ASSERT_NE(region, regions.end());
    EXPECT_EQ(region->kind, kernel::RegionKind::MappedFile);
    // The kernel says so of a file that is gone.
    EXPECT_EQ(region->name, path.string() + " (deleted)");
    EXPECT_TRUE(region->read && region->readable);
    // A plain read-only mapping of data must not be mistaken for a loaded program or for a part of
    // this one.
    EXPECT_FALSE(region->write || region->execute || region->ownImage);
}

TEST(LinuxServices, AProcessWhoseMainThreadEndedStillGivesItsMapAndWidth) {
    const std::string path = testsupport::FixtureProcess::ExecutablePath();
    const testsupport::FixtureProcess target(path, {path, fixture::kLeaderExits});
    // An ended main thread has let go of the address space, so the map has to be found by way of a
    // thread that still runs.
    const std::vector<Region> regions = MapOf(target.pid());
    EXPECT_NE(std::find_if(regions.begin(), regions.end(),
                           [](const Region& r) { return r.start == fixture::kKnownBase; }),
              regions.end());
    kernel::AddressSpace space;
    ASSERT_EQ(ProcessOperation::QueryAddressSpace(target.pid(), space), ReadResult::Success);
    EXPECT_EQ(space.bits, 64u);
}

// A handle stands for one particular process, not for its ID. It must fall silent when that
// process ends and stay so when a new process gets the number; otherwise a caller would be shown a
// stranger's memory map under the old handle.
TEST(LinuxServices, AHandleOutlivingItsProcessGivesNoMapEvenWhenTheIdComesRoundAgain) {
    kernel::ProcessServices& services = kernel::SystemServices();
    pid_t id = 0;
    kernel::Handle handle = kernel::kNoHandle;
    std::optional<std::uint64_t> first;
    {
        const HeldChild earlier;
        id = earlier.pid();
        first = services.ProcessStartTime(static_cast<std::uint32_t>(id));
        // Opened while the child lives and kept past the end of the block, where the child is
        // ended.
        handle = services.OpenProcess(kernel::kProcessQueryInformation | kernel::kProcessVmRead,
                                      false, static_cast<std::uint32_t>(id));
        ASSERT_NE(handle, kernel::kNoHandle);
        // Shows that the handle does give a map at first, so the empty answers later come from the
        // end of the process.
        ASSERT_TRUE(services.QueryRegions(handle).has_value());
    }
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(services.QueryRegions(handle), std::nullopt);
    EXPECT_FALSE(services.QueryAddressSpace(handle).has_value());

    testsupport::WaitForStartClockPast(*first);
    const HeldChild again(id);
    if (again.pid() < 0) {
        // GTEST_SKIP returns from the test, so the handle has to be closed first.
        EXPECT_TRUE(services.CloseHandle(handle));
        GTEST_SKIP() << "cannot ask for a process ID here (clone3 with set_tid needs "
                        "CAP_CHECKPOINT_RESTORE): "
                     << std::strerror(again.error());
    }
    ASSERT_EQ(again.pid(), id);
    // The ID now belongs to a live process with a map of its own, which the old handle must not
    // reach.
    EXPECT_EQ(services.QueryRegions(handle), std::nullopt);
    EXPECT_FALSE(services.QueryAddressSpace(handle).has_value());
    EXPECT_TRUE(services.CloseHandle(handle));
}

TEST(LinuxServices, AnUnprivilegedUserCannotListTheMapOfARootProcess) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to start a process as another user";
    }
    testsupport::FixtureProcess rootOwned;
    // The result code itself is the child's exit code, so a refusal to open can be told from a
    // later failure to read the map.
    const int result = ExitCodeAsNobody([&] {
        std::vector<Region> regions;
        return static_cast<int>(ProcessOperation::ListRegions(rootOwned.pid(), regions));
    });
    EXPECT_EQ(result, static_cast<int>(ReadResult::OpenFailed));
}

// An i386 program of the fewest bytes: it says it is ready, then reads its input to the end.
class I386Program {
public:
    // Writes a complete ELF file by hand, so no 32-bit compiler or library is needed: 52 bytes of
    // file header, 32 of program header, then 54 of instructions and 6 of text, 144 in all. The
    // whole file is loaded as one segment, so an offset in the file plus kLoad is the address in
    // memory.
    I386Program()
        : path_(std::filesystem::temp_directory_path() /
                ("nozoki-i386-" + std::to_string(::getpid()))) {
        constexpr std::uint32_t kLoad = 0x08048000;
        constexpr std::uint32_t kCode = 52 + 32;  // after the ELF and the program header
        // The jump back is E9, or -23: counted from byte 45, just after it, it lands on byte 22,
        // where eax is loaded again because the read's result has replaced it. The program loops
        // while bytes arrive and exits at end of input or on an error.
        const std::array<std::uint8_t, 60> code = {
            0xB8, 4,    0,    0,    0,     // mov eax, 4 (write)
            0xBB, 1,    0,    0,    0,     // mov ebx, 1
            0xB9, 0x8A, 0x80, 0x04, 0x08,  // mov ecx, the text below
            0xBA, 6,    0,    0,    0,     // mov edx, 6
            0xCD, 0x80,                    // int 0x80
            0xB8, 3,    0,    0,    0,     // mov eax, 3 (read)
            0x31, 0xDB,                    // xor ebx, ebx
            0x89, 0xE1,                    // mov ecx, esp
            0x83, 0xE9, 0x10,              // sub ecx, 16
            0xBA, 1,    0,    0,    0,     // mov edx, 1
            0xCD, 0x80,                    // int 0x80
            0x85, 0xC0,                    // test eax, eax
            0x7F, 0xE9,                    // jg back to the read
            0xB8, 1,    0,    0,    0,     // mov eax, 1 (exit)
            0x31, 0xDB,                    // xor ebx, ebx
            0xCD, 0x80,                    // int 0x80
            'r',  'e',  'a',  'd',  'y',  '\n'};
        // The address of the text is written out inside the code above. If an instruction is added
        // or removed, this stops the build until that address is put right.
        static_assert(kLoad + kCode + 54 == 0x0804808A);
        std::string image;
        // Writes the lowest byte first, as the i386 expects: the entry address 0x08048054 goes out
        // as 54 80 04 08.
        const auto put = [&](std::uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i) {
                image.push_back(static_cast<char>(value >> (8 * i)));
            }
        };
        // The literal is split after 7F because the E of ELF is a hex digit and would be drawn
        // into the escape. The three ones say 32-bit, little-endian and version 1.
        image.append(
            "\x7F"
            "ELF\x01\x01\x01",
            7);
        // Fills the identification up to its 16 bytes.
        image.append(9, '\0');
        put(2, 2);  // an executable
        put(3, 2);  // for the 386
        put(1, 4);
        // Execution starts at the first instruction, right behind the two headers.
        put(kLoad + kCode, 4);
        put(52, 4);  // the program header
        put(0, 4);
        put(0, 4);
        put(52, 2);
        put(32, 2);
        put(1, 2);
        put(0, 2);
        put(0, 2);
        put(0, 2);
        put(1, 4);  // one loaded segment: the whole file, readable and executable
        put(0, 4);
        put(kLoad, 4);
        put(kLoad, 4);
        // Size in the file and size in memory are equal, 84 + 60 = 144, so no zeroed memory is
        // asked for.
        put(kCode + code.size(), 4);
        put(kCode + code.size(), 4);
        // Readable is 4 and executable is 1; the program writes nothing to its own segment.
        put(5, 4);
        put(0x1000, 4);
        image.append(code.begin(), code.end());
        // The unnamed stream is closed at the end of this statement. Linux refuses to run a file
        // that is still open for writing.
        std::ofstream(path_, std::ios::binary) << image;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
    }
    ~I386Program() {
        std::error_code error;
        std::filesystem::remove(path_, error);
    }
    I386Program(const I386Program&) = delete;
    I386Program& operator=(const I386Program&) = delete;
    [[nodiscard]] std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

TEST(LinuxServices, AnI386ProcessHas32BitAddresses) {
    const I386Program program;
    // Held in an optional so that the start can be tried inside the try block while the target
    // lives on after it.
    std::optional<testsupport::FixtureProcess> target;
    try {
        target.emplace(program.path());
    } catch (const std::runtime_error& error) {
        // A kernel built without 32-bit support cannot start the program, which is no failure of
        // the services.
        GTEST_SKIP() << "this kernel runs no i386 program: " << error.what();
    }
    kernel::AddressSpace space;
    ASSERT_EQ(ProcessOperation::QueryAddressSpace(target->pid(), space), ReadResult::Success);
    EXPECT_EQ(space.bits, 32u);
    // 8 KiB below 4 GiB: 0x100000000 - 0x2000.
    EXPECT_EQ(space.userEnd, 0xFFFFE000u);
    const std::vector<Region> regions = MapOf(target->pid());
    ASSERT_FALSE(regions.empty());
    // The program asks for this address in its header, and nothing is mapped below it.
    EXPECT_EQ(regions.front().start, 0x08048000u);
    EXPECT_TRUE(regions.front().ownImage);
    // The segment starts at file offset 0, so the ELF header itself is the first thing in memory.
    EXPECT_EQ(FirstBytes(target->pid(), regions.front(), 4), "7F454C46");
}

}  // namespace
