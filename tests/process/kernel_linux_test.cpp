// What the Linux process services promise beyond the shared contract.

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

#include "fixture_layout.h"
#include "fixture_process.h"
#include "process_operation.h"
#include "string_list.h"

using ProcessOperation::ReadMemory;
using ProcessOperation::ReadResult;

namespace {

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

std::string StatusField(std::int32_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            return line.substr(field.size() + 1);
        }
    }
    return {};
}

TEST(LinuxServices, NoDescriptorLeaksAfterManyReadsThatSucceedAndFail) {
    testsupport::FixtureProcess target;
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
    EXPECT_EQ(OpenDescriptorCount(), before + 1);
    for (int fd = 0; fd < 1024; ++fd) {
        char link[64];
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = ::readlink(path.c_str(), link, sizeof(link) - 1);
        if (n > 0 && std::string(link, static_cast<std::size_t>(n)) ==
                         "/proc/" + std::to_string(target.pid()) + "/mem") {
            EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        }
    }
    EXPECT_TRUE(services.CloseHandle(handle));

    // Without the read right the handle reads nothing.
    const kernel::Handle weak = services.OpenProcess(kernel::kProcessVmOperation, false,
                                                     static_cast<std::uint32_t>(target.pid()));
    ASSERT_NE(weak, kernel::kNoHandle);
    char byte = 0;
    std::uint32_t read = 0;
    EXPECT_FALSE(services.ReadProcessMemory(weak, fixture::kImageBase, &byte, 1, &read));
    EXPECT_TRUE(services.CloseHandle(weak));
}

TEST(LinuxServices, AHandleTheServicesNeverGaveIsRefused) {
    kernel::ProcessServices& services = kernel::SystemServices();
    int local = 0;
    const kernel::Handle never[] = {kernel::kNoHandle, kernel::kInvalidHandleValue, 1, 0x12345,
                                    reinterpret_cast<kernel::Handle>(&local)};
    for (const kernel::Handle handle : never) {
        char byte = 0;
        std::uint32_t read = 0;
        kernel::PROCESSENTRY32 entry{};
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
    std::string hex;
    ASSERT_EQ(ReadMemory(target.pid(), "400000", 1 << 20, hex), ReadResult::Success);
    EXPECT_EQ(StatusField(target.pid(), "TracerPid"), "\t0");
    EXPECT_EQ(StatusField(target.pid(), "State").substr(0, 2), "\tS");
}

TEST(LinuxServices, TheSnapshotIsInAscendingIdOrder) {
    testsupport::StringList names;
    testsupport::StringList ids;
    ASSERT_EQ(ProcessOperation::ListProcesses(names, ids), ProcessOperation::ListResult::Listed);
    ASSERT_FALSE(ids.rows.empty());
    EXPECT_TRUE(std::is_sorted(
        ids.rows.begin(), ids.rows.end(),
        [](const std::string& a, const std::string& b) { return std::stol(a) < std::stol(b); }));
    const auto self = std::find(ids.rows.begin(), ids.rows.end(), std::to_string(::getpid()));
    ASSERT_NE(self, ids.rows.end());
}

TEST(LinuxServices, KernelThreadsAreNotListed) {
    // kthreadd, the parent of all kernel threads, is process 2 where the kernel's own processes
    // can be seen at all.
    std::ifstream stat("/proc/2/stat");
    std::string line;
    if (!std::getline(stat, line) || line.find("(kthreadd)") == std::string::npos) {
        GTEST_SKIP() << "no kernel threads are visible here";
    }
    testsupport::StringList names;
    testsupport::StringList ids;
    ASSERT_EQ(ProcessOperation::ListProcesses(names, ids), ProcessOperation::ListResult::Listed);
    EXPECT_EQ(std::find(ids.rows.begin(), ids.rows.end(), "2"), ids.rows.end());
}

TEST(LinuxServices, AnUnprivilegedUserCannotReadARootProcess) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to start a process as another user";
    }
    testsupport::FixtureProcess rootOwned;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr uid_t kNobody = 65534;
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            ::_exit(100);
        }
        std::string hex = "before";
        const ReadResult result = ReadMemory(rootOwned.pid(), "400000", 1024, hex);
        ::_exit(hex == "before" ? static_cast<int>(result) : 101);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(ReadResult::OpenFailed));
}

}  // namespace
