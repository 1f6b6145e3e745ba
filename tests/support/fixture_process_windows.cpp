/*
 * Starts a helper executable with its standard input and output on pipes, and lets the constructor
 * return only once the child has written its ready line. The pipe ends are held by scoped owners
 * during set-up; the child's process handle and the write end of its input then pass to the
 * object. The destructor closes that input before it waits for the process. Small helpers beside
 * it give process IDs, reserve a read-only region at a chosen address and detect Wine.
 */
#include <windows.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fixture_layout.h"
#include "fixture_process.h"

namespace testsupport {

namespace {

// Null stands for "holds nothing". Pipe ends still held here are closed when a later step of the
// constructor throws.
class OwnedHandle {
public:
    OwnedHandle() = default;
    ~OwnedHandle() { Close(); }
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;
    // For an empty owner only: a handle already held would be overwritten without being closed.
    HANDLE* out() { return &handle_; }
    HANDLE get() const { return handle_; }
    HANDLE Release() { return std::exchange(handle_, nullptr); }
    void Close() {
        if (handle_ != nullptr) {
            static_cast<void>(::CloseHandle(std::exchange(handle_, nullptr)));
        }
    }

private:
    HANDLE handle_ = nullptr;
};

// Call it straight after the failing call, since other API calls may overwrite the last error.
[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what + " failed: " + std::to_string(::GetLastError()));
}

}  // namespace

namespace {

// The first call only measures, the second fills. The size is passed explicitly, so no terminator
// is counted; empty input gives length 0 and an empty result.
[[nodiscard]] std::wstring Wide(const std::string& utf8) {
    const int length =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    static_cast<void>(::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                            wide.data(), length));
    return wide;
}

}  // namespace

FixtureProcess::FixtureProcess() : FixtureProcess(ExecutablePath()) {}

FixtureProcess::FixtureProcess(const std::string& executable)
    : FixtureProcess(executable, {executable}) {}

FixtureProcess::FixtureProcess(const std::string& executable,
                               const std::vector<std::string>& commandLine) {
    SECURITY_ATTRIBUTES inheritable{};
    inheritable.nLength = sizeof(inheritable);
    inheritable.bInheritHandle = TRUE;
    OwnedHandle inputRead, inputWrite, outputRead, outputWrite;
    // Both ends start inheritable. Were the child to inherit the write end of its own input,
    // closing ours would never show it an end of input.
    if (!::CreatePipe(inputRead.out(), inputWrite.out(), &inheritable, 0) ||
        !::CreatePipe(outputRead.out(), outputWrite.out(), &inheritable, 0)) {
        Fail("CreatePipe");
    }
    // Only the child's ends are inherited.
    ::SetHandleInformation(inputWrite.get(), HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(outputRead.get(), HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inputRead.get();
    startup.hStdOutput = outputWrite.get();
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    // Words are quoted whole; none of those the tests pass holds a quote.
    std::string words;
    // The words {a.exe, x y} become "a.exe" "x y", so blanks inside a word don't split it.
    for (const std::string& word : commandLine) {
        words += (words.empty() ? "\"" : " \"") + word + "\"";
    }
    // In UTF-8, as the tests give them: a name may lie outside the ANSI code page.
    std::wstring wideExecutable = Wide(executable);
    // CreateProcessW may write into its command line, so it gets a mutable buffer of its own.
    std::wstring wideWords = Wide(words);
    if (!::CreateProcessW(wideExecutable.c_str(), wideWords.data(), nullptr, nullptr, TRUE, 0,
                          nullptr, nullptr, &startup, &started)) {
        Fail("CreateProcess");
    }
    static_cast<void>(::CloseHandle(started.hThread));
    pid_ = static_cast<std::int32_t>(started.dwProcessId);
    process_ = reinterpret_cast<std::intptr_t>(started.hProcess);
    input_ = reinterpret_cast<std::intptr_t>(inputWrite.Release());
    // The child has its own copies by now. With outputWrite still open here, the read below would
    // wait forever if the child ended without a newline.
    inputRead.Close();
    outputWrite.Close();

    std::string line;
    char c = 0;
    DWORD read = 0;
    // Ends at the first newline or when the pipe breaks; dropping CR makes both line ending styles
    // compare equal.
    while (::ReadFile(outputRead.get(), &c, 1, &read, nullptr) && read == 1 && c != '\n') {
        if (c != '\r') {
            line.push_back(c);
        }
    }
    if (line != fixture::kReadyLine) {
        throw std::runtime_error("the fixture did not get ready: '" + line + "'");
    }
}

// Closing the input comes first, so that a child reading it sees the end before the wait of at
// most 10 seconds.
FixtureProcess::~FixtureProcess() {
    static_cast<void>(::CloseHandle(reinterpret_cast<HANDLE>(input_)));
    const auto process = reinterpret_cast<HANDLE>(process_);
    static_cast<void>(::WaitForSingleObject(process, 10000));
    static_cast<void>(::CloseHandle(process));
}

std::string FixtureProcess::ExecutableName() {
    return std::filesystem::path(NOZOKI_FIXTURE_PATH).filename().string();
}

std::string FixtureProcess::ExecutablePath() {
    return NOZOKI_FIXTURE_PATH;
}

std::int32_t UnusedProcessId() {
    // Process IDs are multiples of 4; this one is never handed out.
    return 0x7FFFFFF1;
}

std::int32_t CurrentProcessId() {
    return static_cast<std::int32_t>(::GetCurrentProcessId());
}

OwnRegion::OwnRegion(std::uint64_t address, std::size_t size) : size_(size) {
    void* region = ::VirtualAlloc(reinterpret_cast<void*>(static_cast<std::uintptr_t>(address)),
                                  size, MEM_RESERVE | MEM_COMMIT, PAGE_READONLY);
    // Keeps the address actually obtained, which may be rounded down from the one asked for; 0
    // means the allocation failed.
    address_ = reinterpret_cast<std::uintptr_t>(region);
}

OwnRegion::~OwnRegion() {
    if (address_ != 0) {
        // MEM_RELEASE demands a size of 0 and the base address that VirtualAlloc returned.
        static_cast<void>(::VirtualFree(
            reinterpret_cast<void*>(static_cast<std::uintptr_t>(address_)), 0, MEM_RELEASE));
    }
}

bool RunningUnderWine() {
    // ntdll is loaded in every process, so no reference is taken; Wine's own copy exports this
    // extra function.
    const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace testsupport
