// What this process can still allocate, on Windows: the free address space in one piece, and
// the memory limits of a job object that holds the process.

#include <windows.h>

#include <psapi.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "machine_memory.h"

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;

TEST(AvailableMemoryOnWindows, WhatIsSaidToBeLeftCanBeHadInOnePiece) {
    const std::uint64_t room = machine::AvailableMemory();
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    ASSERT_TRUE(::GlobalMemoryStatusEx(&status));
    EXPECT_LE(room, status.ullAvailVirtual);
    ASSERT_GT(room, 64 * kMiB);
    void* block =
        ::VirtualAlloc(nullptr, static_cast<SIZE_T>(room - kMiB), MEM_RESERVE, PAGE_NOACCESS);
    ASSERT_NE(block, nullptr) << room / kMiB << " MiB";
    // A 32-bit address space is spread over many pieces: the largest is taken now.
    const std::uint64_t rest = machine::AvailableMemory();
    EXPECT_TRUE(::VirtualFree(block, 0, MEM_RELEASE));
    if (sizeof(void*) == 4) {
        EXPECT_LT(rest, room);
        EXPECT_LT(room, status.ullAvailVirtual);
    }
}

// Runs in a process of its own, which a job then holds for good.
[[nodiscard]] bool UnderAJobsLimit(DWORD kind) {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    if (!::K32GetProcessMemoryInfo(::GetCurrentProcess(),
                                   reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                   sizeof(counters))) {
        return false;
    }
    const HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = kind;
    const std::uint64_t most = counters.PrivateUsage + 64 * kMiB;
    limits.ProcessMemoryLimit = static_cast<SIZE_T>(most);
    limits.JobMemoryLimit = static_cast<SIZE_T>(most);
    if (job == nullptr ||
        !::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                                   sizeof(limits)) ||
        !::AssignProcessToJobObject(job, ::GetCurrentProcess())) {
        return false;
    }
    return machine::AvailableMemory() <= 64 * kMiB;
}

// Whether a job keeps a memory limit set on it: Wine keeps none.
[[nodiscard]] bool JobsKeepMemoryLimits() {
    const HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    if (job == nullptr) {
        return false;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    limits.ProcessMemoryLimit = 64 * kMiB;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION kept{};
    const bool told = ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                                                sizeof(limits)) &&
                      ::QueryInformationJobObject(job, JobObjectExtendedLimitInformation, &kept,
                                                  sizeof(kept), nullptr);
    static_cast<void>(::CloseHandle(job));
    return told && kept.ProcessMemoryLimit == limits.ProcessMemoryLimit;
}

TEST(AvailableMemoryOnWindowsDeathTest, AJobsMemoryLimitsCount) {
    if (!JobsKeepMemoryLimits()) {
        GTEST_SKIP() << "a job keeps no memory limit here (as under Wine)";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(UnderAJobsLimit(JOB_OBJECT_LIMIT_PROCESS_MEMORY) ? 0 : 1),
                testing::ExitedWithCode(0), "")
        << "a limit on the process";
    EXPECT_EXIT(std::_Exit(UnderAJobsLimit(JOB_OBJECT_LIMIT_JOB_MEMORY) ? 0 : 1),
                testing::ExitedWithCode(0), "")
        << "a limit on the job";
}

}  // namespace
