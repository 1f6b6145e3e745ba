#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Starts the target fixture, waits until its known bytes are in place, and ends it on
// destruction by closing its standard input.
class FixtureProcess {
public:
    FixtureProcess();
    // Runs the fixture from another file: a copy of it, or a link to it.
    explicit FixtureProcess(const std::string& executable);
    // Runs it with this command line, its first word (argv[0]) included.
    FixtureProcess(const std::string& executable, const std::vector<std::string>& commandLine);
    ~FixtureProcess();
    FixtureProcess(const FixtureProcess&) = delete;
    FixtureProcess& operator=(const FixtureProcess&) = delete;

    [[nodiscard]] std::int32_t pid() const { return pid_; }
    // The executable's file name, as a process list shows it.
    [[nodiscard]] static std::string ExecutableName();
    [[nodiscard]] static std::string ExecutablePath();

private:
    std::int32_t pid_ = 0;
    std::intptr_t input_ = -1;    // write end of the fixture's standard input
    std::intptr_t process_ = -1;  // what the OS needs to wait for it
};

// A process ID that names no running process.
[[nodiscard]] std::int32_t UnusedProcessId();

// The ID of the process running the tests.
[[nodiscard]] std::int32_t CurrentProcessId();

// A readable region of the test process's own, at `address` where that is free, for as long as
// this lives; `address()` is 0 where it could not be had.
class OwnRegion {
public:
    OwnRegion(std::uint64_t address, std::size_t size);
    ~OwnRegion();
    OwnRegion(const OwnRegion&) = delete;
    OwnRegion& operator=(const OwnRegion&) = delete;
    [[nodiscard]] std::uint64_t address() const { return address_; }

private:
    std::uint64_t address_ = 0;
    std::size_t size_;
};

// Whether the tests run on Wine rather than on Windows itself.
[[nodiscard]] bool RunningUnderWine();

}  // namespace testsupport
