// Dumps through the real dump window on the Win32 back end at 1, 4, 16 and 64 MiB, from the
// click on 再ダンプ until the listing is painted, against the physical floor measured in the same
// run: the range read by ReadProcessMemory and printed as the same listing into memory by a plain
// table printer, none of the program's code. Also the longest time without a handled event (a
// timer probe), the answer to a cancel, the memory kept per byte, and selecting, copying and
// pasting the whole listing into another process. Sizes and floors are interleaved, figures are
// medians; the last line says which targets are met, and the exit status is 1 where one is not.
// Under Wine the figures are Wine's, not Windows'.

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "command_button.h"
#include "driver.h"
#include "fixture_layout.h"
#include "fixture_process.h"
#include "frm_process_view.h"
#include "kernel.h"
#include "program.h"
#include "rich_text_box.h"
#include "table_printer.h"
#include "text_box.h"
#include "win32/native.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMiB = 1 << 20;
constexpr int kSizes[] = {1, 4, 16, 64};
// Copies of 64 MiB listings would take half a gigabyte in each of two processes; the targets
// ask for them up to 16 MiB.
constexpr int kLargestCopy = 16;
constexpr int kRounds = 5;
constexpr UINT_PTR kProbe = 7;

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

struct FixedPid final : view::PidSource {
    std::int32_t pid = 0;
    std::int32_t PID() const override { return pid; }
    std::optional<std::uint64_t> PIDStartTime() const override {
        return kernel::SystemServices().ProcessStartTime(static_cast<std::uint32_t>(pid));
    }
};

template <class T>
T& Named(const toolkit::Window& window, const char* name) {
    return dynamic_cast<T&>(*testsupport::FindControl(window, name));
}

class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~Handle() {
        if (handle_ != nullptr) {
            static_cast<void>(::CloseHandle(handle_));
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    [[nodiscard]] HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

// Under Wine the wineserver opens files for its processes, so /proc/self would be the server's;
// the kernel tells this process's own ID (getpid, 39 on x86-64).
[[nodiscard]] long LinuxPid() {
    long pid = 0;
    asm volatile("syscall" : "=a"(pid) : "a"(39L) : "rcx", "r11", "memory");
    return pid;
}

// This process's resident memory in bytes, now and at its peak.
struct Resident {
    double now = 0;
    double peak = 0;
};

// Under Wine, the kernel's own figures for the Linux process (VmRSS, VmHWM), whose peak can be
// started over (clear_refs); on Windows, the working set, whose peak cannot.
class MemoryMeter {
public:
    MemoryMeter()
        : proc_(testsupport::RunningUnderWine()
                    ? L"Z:\\proc\\" + std::to_wstring(LinuxPid()) + L"\\"
                    : L"") {}

    [[nodiscard]] bool PeakResets() const { return !proc_.empty(); }

    void ResetPeak() const {
        if (!PeakResets()) {
            return;
        }
        const Handle file(::CreateFileW((proc_ + L"clear_refs").c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        0, nullptr));
        DWORD written = 0;
        if (file.get() == nullptr || !::WriteFile(file.get(), "5", 1, &written, nullptr)) {
            std::fprintf(stderr, "the peak of resident memory could not be started over\n");
        }
    }

    [[nodiscard]] Resident Read() const {
        if (!PeakResets()) {
            PROCESS_MEMORY_COUNTERS counters{};
            counters.cb = sizeof(counters);
            static_cast<void>(
                ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters)));
            return {static_cast<double>(counters.WorkingSetSize),
                    static_cast<double>(counters.PeakWorkingSetSize)};
        }
        const std::string status = ReadStatus();
        return {Kibibytes(status, "VmRSS:") * 1024, Kibibytes(status, "VmHWM:") * 1024};
    }

private:
    [[nodiscard]] std::string ReadStatus() const {
        const Handle file(::CreateFileW((proc_ + L"status").c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        0, nullptr));
        std::string status;
        char buffer[4096];
        DWORD got = 0;
        while (file.get() != nullptr &&
               ::ReadFile(file.get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) {
            status.append(buffer, got);
        }
        return status;
    }
    [[nodiscard]] static double Kibibytes(const std::string& status, const char* field) {
        const std::size_t at = status.find(field);
        return at == std::string::npos
                   ? 0
                   : std::strtod(status.c_str() + at + std::strlen(field), nullptr);
    }

    std::wstring proc_;
};

// The highest resident size of a phase that began at `before`. Where the peak could not be
// started over, the working set sampled during it, or the peak where it rose beyond the last.
class PhasePeak {
public:
    explicit PhasePeak(const MemoryMeter& meter) : meter_(meter) {
        meter_.ResetPeak();
        const Resident now = meter_.Read();
        earlierPeak_ = now.peak;
        sampled_ = now.now;
    }
    void Sample() {
        if (!meter_.PeakResets()) {
            sampled_ = std::max(sampled_, meter_.Read().now);
        }
    }
    [[nodiscard]] double Peak() {
        const Resident now = meter_.Read();
        sampled_ = std::max(sampled_, now.now);
        return meter_.PeakResets() || now.peak > earlierPeak_ ? std::max(now.peak, sampled_)
                                                              : sampled_;
    }

private:
    const MemoryMeter& meter_;
    double earlierPeak_ = 0;
    double sampled_ = 0;
};

// The longest gap between two handled ticks of the shortest timer the system keeps (10 ms): how
// long the window went without handling its events, give or take a tick.
class FreezeProbe {
public:
    FreezeProbe() {
        probe_ = this;
        began_ = last_ = Clock::now();
        timer_ = ::SetTimer(nullptr, kProbe, USER_TIMER_MINIMUM, Tick);
    }
    ~FreezeProbe() {
        static_cast<void>(::KillTimer(nullptr, timer_));
        probe_ = nullptr;
    }
    FreezeProbe(const FreezeProbe&) = delete;
    FreezeProbe& operator=(const FreezeProbe&) = delete;
    [[nodiscard]] double Longest() const {
        return std::max(longest_, Seconds(last_, Clock::now()));
    }
    // When the longest gap began, from the probe's start.
    [[nodiscard]] double LongestFrom() const {
        return longest_ >= Seconds(last_, Clock::now()) ? longestFrom_ : Seconds(began_, last_);
    }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        const auto now = Clock::now();
        if (Seconds(probe_->last_, now) > probe_->longest_) {
            probe_->longest_ = Seconds(probe_->last_, now);
            probe_->longestFrom_ = Seconds(probe_->began_, probe_->last_);
        }
        probe_->last_ = now;
    }
    static inline FreezeProbe* probe_ = nullptr;
    UINT_PTR timer_ = 0;
    Clock::time_point began_;
    Clock::time_point last_;
    double longest_ = 0;
    double longestFrom_ = 0;
};

struct FloorRun {
    double read = 0;
    double print = 0;
    double total = 0;
};

// The physical floor of a dump: the range read by ReadProcessMemory and printed as the same
// listing, UTF-16 as the view's text, into memory by a plain table printer.
class PhysicalFloor {
public:
    explicit PhysicalFloor(std::int32_t pid)
        : process_(::OpenProcess(PROCESS_VM_READ, FALSE, static_cast<DWORD>(pid))) {}

    [[nodiscard]] std::optional<FloorRun> Run(std::uint32_t start, std::size_t bytes) {
        const auto began = Clock::now();
        std::vector<unsigned char> block(bytes);
        SIZE_T got = 0;
        if (process_.get() == nullptr ||
            !::ReadProcessMemory(process_.get(),
                                 reinterpret_cast<const void*>(std::uintptr_t{start}), block.data(),
                                 bytes, &got) ||
            got != bytes) {
            return std::nullopt;
        }
        const auto read = Clock::now();
        const std::wstring text =
            bench::PrintTable<wchar_t>(block, static_cast<std::uint32_t>(start));
        const auto printed = Clock::now();
        sink_ += text[text.size() / 2];  // the text is used, so that it is made
        return FloorRun{.read = Seconds(began, read),
                        .print = Seconds(read, printed),
                        .total = Seconds(began, printed)};
    }

private:
    Handle process_;
    std::wstring sink_;
};

struct Dump {
    double seconds = 0;
    double frozen = 0;
    double frozenFrom = 0;
    double keptPerByte = 0;
    double peakPerByte = 0;
    bool complete = false;
};

Dump DumpThroughTheWindow(view::frmProcessView& window, int mib, const MemoryMeter& meter) {
    auto& listing = Named<toolkit::RichTextBox>(window, "rtxtProcessDump");
    // A small dump first, so that the window holds no earlier block of memory either.
    Named<toolkit::TextBox>(window, "txtAddress").SetText("40000000");
    Named<toolkit::TextBox>(window, "txtBytes").SetText("1024");
    testsupport::Click(Named<toolkit::CommandButton>(window, "cmdDump"));
    listing.SetText("");
    Named<toolkit::TextBox>(window, "txtBytes").SetText(std::to_string(mib * kMiB));
    testsupport::ProcessEvents();
    const double before = meter.Read().now;
    Dump dump;
    {
        PhasePeak peak(meter);
        const FreezeProbe probe;
        const auto began = Clock::now();
        testsupport::Click(Named<toolkit::CommandButton>(window, "cmdDump"));
        static_cast<void>(::UpdateWindow(toolkit::win32::HwndOf(window)));
        static_cast<void>(::UpdateWindow(toolkit::win32::HwndOf(listing)));
        dump.seconds = Seconds(began, Clock::now());
        dump.frozen = probe.Longest();
        dump.frozenFrom = probe.LongestFrom();
        dump.peakPerByte = (peak.Peak() - before) / (mib * double{kMiB});
    }
    dump.keptPerByte = (meter.Read().now - before) / (mib * double{kMiB});
    dump.complete = listing.LineCount() == mib * kMiB / 16;
    return dump;
}

// From a key press or a wheel notch handed to the shown listing until what it shows is painted:
// Up with the caret in sight, Down at the last line in sight (each press scrolls a line), and a
// notch down the wheel. Medians in seconds.
struct Answers {
    double caretInSight = 0;
    double caretScrolling = 0;
    double wheelNotch = 0;
};

Answers AnswersToInput(view::frmProcessView& window) {
    const HWND hwnd =
        toolkit::win32::HwndOf(Named<toolkit::RichTextBox>(window, "rtxtProcessDump"));
    static_cast<void>(::SetFocus(hwnd));
    static_cast<void>(::SendMessageW(hwnd, EM_SETSEL, 0, 0));
    testsupport::ProcessEvents();
    static_cast<void>(::UpdateWindow(hwnd));
    SCROLLINFO bar{sizeof(SCROLLINFO), SIF_PAGE, 0, 0, 0, 0, 0};
    static_cast<void>(::GetScrollInfo(hwnd, SB_VERT, &bar));
    const auto answer = [hwnd](UINT message, WPARAM wParam, LPARAM lParam) {
        const auto began = Clock::now();
        static_cast<void>(::SendMessageW(hwnd, message, wParam, lParam));
        static_cast<void>(::UpdateWindow(hwnd));
        static_cast<void>(::GdiFlush());
        return Seconds(began, Clock::now());
    };
    constexpr int kPresses = 20;
    for (UINT line = 1; line < bar.nPage; ++line) {
        static_cast<void>(answer(WM_KEYDOWN, VK_DOWN, 0));
    }
    std::vector<double> inSight, scrolling, notches;
    for (int press = 0; press < kPresses; ++press) {
        scrolling.push_back(answer(WM_KEYDOWN, VK_DOWN, 0));
    }
    for (int press = 0; press < kPresses; ++press) {
        inSight.push_back(answer(WM_KEYDOWN, VK_UP, 0));
    }
    RECT box{};
    static_cast<void>(::GetWindowRect(hwnd, &box));
    const LPARAM middle = MAKELPARAM((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    for (int notch = 0; notch < kPresses; ++notch) {
        notches.push_back(answer(WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), middle));
    }
    return {Median(inSight), Median(scrolling), Median(notches)};
}

// From a cancel click posted in the middle of a dump until the dump has ended; nothing where
// the dump ended before the click was posted.
std::optional<double> CancelAnswer(view::frmProcessView& window, int mib) {
    Named<toolkit::TextBox>(window, "txtAddress").SetText("40000000");
    Named<toolkit::TextBox>(window, "txtBytes").SetText(std::to_string(mib * kMiB));
    // Posted once the listing is being written: a cancel during the read gives the read up with
    // a message box instead, which nobody here would answer.
    const auto posted = std::make_shared<std::optional<Clock::time_point>>();
    const auto look = std::make_shared<std::function<void(int)>>();
    const auto& dump = Named<toolkit::CommandButton>(window, "cmdDump");
    auto& cancel = Named<toolkit::CommandButton>(window, "cmdCancel");
    *look = [&dump, &cancel, posted, look](int looksLeft) {
        if (dump.Caption() == "読み込み中です・・・") {
            *posted = Clock::now();
            testsupport::QueueClicks(cancel, 1);
        } else if (looksLeft > 0) {
            testsupport::Later(1, [look, looksLeft] { (*look)(looksLeft - 1); });
            return;
        }
        *look = nullptr;
    };
    testsupport::Later(1, [look] { (*look)(5000); });
    testsupport::Click(Named<toolkit::CommandButton>(window, "cmdDump"));
    const auto ended = Clock::now();
    for (int wait = 0; !*posted && wait < 200; ++wait) {
        ::Sleep(5);
        testsupport::ProcessEvents();
    }
    if (!*posted || **posted > ended) {
        return std::nullopt;
    }
    return Seconds(**posted, ended);
}

struct Copy {
    double selectAndCopy = 0;
    double paste = 0;
    double frozen = 0;
    double ownPeakPerByte = 0;
    double pasterPerByte = 0;
    double listingPerByte = 0;
    bool exact = false;
};

constexpr wchar_t kGo[] = L"nozoki-bench-paste";
constexpr wchar_t kPasterPeak[] = L"nozoki-bench-paster-peak";

// Ctrl+A, Ctrl+C in the listing, then this program started again as another process that
// pastes it, while this one serves the paste from its event loop.
Copy CopyAndPaste(view::frmProcessView& window, int mib, const char* self,
                  const MemoryMeter& meter) {
    auto& listing = Named<toolkit::RichTextBox>(window, "rtxtProcessDump");
    Copy copy;
    const double bytes = mib * double{kMiB};
    const std::size_t expected = toolkit::win32::Wide(listing.Text()).size();
    copy.listingPerByte = static_cast<double>(expected * sizeof(wchar_t)) / bytes;
    // The other process is started first and waits, so that its start is not counted.
    const Handle go(::CreateEventW(nullptr, TRUE, FALSE, kGo));
    const Handle shared(::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                             sizeof(double), kPasterPeak));
    std::wstring command =
        L"\"" + toolkit::win32::Wide(self) + L"\" --paste " + std::to_wstring(expected);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION started{};
    if (go.get() == nullptr || shared.get() == nullptr ||
        !::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &started)) {
        std::fprintf(stderr, "the pasting process did not start\n");
        return copy;
    }
    const Handle paster(started.hProcess);
    const Handle pasterThread(started.hThread);
    ::Sleep(1000);
    // What an earlier copy left on the clipboard is given back first, lest its freeing hide
    // what this copy costs.
    if (::OpenClipboard(nullptr)) {
        static_cast<void>(::EmptyClipboard());
        static_cast<void>(::CloseClipboard());
    }
    testsupport::ProcessEvents();
    const double before = meter.Read().now;
    PhasePeak peak(meter);
    const FreezeProbe probe;
    const auto began = Clock::now();
    listing.Focus();
    testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "a"});
    testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "c"});
    copy.selectAndCopy = Seconds(began, Clock::now());
    const auto pasteBegan = Clock::now();
    static_cast<void>(::SetEvent(go.get()));
    HANDLE waited = paster.get();
    while (::MsgWaitForMultipleObjects(1, &waited, FALSE, 60000, QS_ALLINPUT) ==
           WAIT_OBJECT_0 + 1) {
        MSG message{};
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            toolkit::win32::Deliver(message);
        }
        peak.Sample();
    }
    copy.paste = Seconds(pasteBegan, Clock::now());
    copy.frozen = probe.Longest();
    copy.ownPeakPerByte = (peak.Peak() - before) / bytes;
    DWORD status = 1;
    static_cast<void>(::GetExitCodeProcess(paster.get(), &status));
    if (const auto* pasterPeak = static_cast<const double*>(
            ::MapViewOfFile(shared.get(), FILE_MAP_READ, 0, 0, sizeof(double)))) {
        copy.pasterPerByte = *pasterPeak / bytes;
        static_cast<void>(::UnmapViewOfFile(pasterPeak));
    }
    copy.exact = status == 0;
    return copy;
}

// The other process: takes the text from the clipboard, says whether it has the length, and
// leaves what taking it cost at its peak.
int Paste(std::size_t expected) {
    const Handle go(::OpenEventW(SYNCHRONIZE, FALSE, kGo));
    if (go.get() == nullptr || ::WaitForSingleObject(go.get(), 60000) != WAIT_OBJECT_0) {
        return 4;
    }
    const MemoryMeter meter;
    const double before = meter.Read().now;
    PhasePeak peak(meter);
    if (!::OpenClipboard(nullptr)) {
        return 2;
    }
    std::size_t length = 0;
    if (HANDLE block = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* text = static_cast<const wchar_t*>(::GlobalLock(block))) {
            length = std::wcslen(text);
            static_cast<void>(::GlobalUnlock(block));
        }
    }
    const double cost = peak.Peak() - before;
    static_cast<void>(::CloseClipboard());
    const Handle shared(::OpenFileMappingW(FILE_MAP_WRITE, FALSE, kPasterPeak));
    if (shared.get() != nullptr) {
        if (auto* leave = static_cast<double*>(
                ::MapViewOfFile(shared.get(), FILE_MAP_WRITE, 0, 0, sizeof(double)))) {
            *leave = cost;
            static_cast<void>(::UnmapViewOfFile(leave));
        }
    }
    return length == expected ? 0 : 3;
}

struct Target {
    std::string what;
    bool measured;
    bool met;
    std::string figure;
};

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

}  // namespace

void PrintAnswers(const std::map<int, std::vector<double>>& inSight,
                  const std::map<int, std::vector<double>>& scrolling,
                  const std::map<int, std::vector<double>>& notches) {
    std::printf(
        "a key or a wheel notch handed to the shown listing until it is painted: Up with the "
        "caret in sight, Down scrolling a line, a notch down\n");
    std::printf("  %-7s %10s %12s %10s\n", "size", "caret ms", "scrolling ms", "wheel ms");
    for (const auto& [mib, figures] : inSight) {
        std::printf("  %3d MiB %10.2f %12.2f %10.2f\n", mib, Median(figures) * 1e3,
                    Median(scrolling.at(mib)) * 1e3, Median(notches.at(mib)) * 1e3);
    }
}

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--paste") {
        return Paste(std::strtoull(argv[2], nullptr, 10));
    }
    toolkit::Application application(argv[0]);
    testsupport::FixtureProcess target;
    const char* where = testsupport::RunningUnderWine() ? "under Wine (not Windows)" : "on Windows";
    std::printf("nozoki Win32 dumps at 40000000, %s; medians of %d interleaved rounds\n", where,
                kRounds);

    const MemoryMeter meter;
    std::printf("memory: %s\n", meter.PeakResets()
                                    ? "the Linux process's resident size and its peak, started "
                                      "over at each phase"
                                    : "the working set; its peak is sampled, as it cannot be "
                                      "started over");
    FixedPid source;
    source.pid = target.pid();
    view::frmProcessView window(source);
    window.Show();
    testsupport::Activate(window);
    PhysicalFloor floor(target.pid());
    // Only the answers to keys and the wheel, for a quick look at the view's own repaints.
    if (argc == 2 && std::string(argv[1]) == "--answers") {
        std::map<int, std::vector<double>> caretInSight, caretScrolling, wheelNotches;
        for (int round = 0; round < kRounds; ++round) {
            for (const int mib : {1, 16}) {
                static_cast<void>(DumpThroughTheWindow(window, mib, meter));
                const Answers answers = AnswersToInput(window);
                caretInSight[mib].push_back(answers.caretInSight);
                caretScrolling[mib].push_back(answers.caretScrolling);
                wheelNotches[mib].push_back(answers.wheelNotch);
            }
        }
        PrintAnswers(caretInSight, caretScrolling, wheelNotches);
        return 0;
    }

    std::map<int, std::vector<double>> floors, floorReads, floorPrints;
    std::map<int, std::vector<double>> dumps, frozen, frozenFrom, kept, dumpPeak, cancels;
    std::map<int, std::vector<double>> caretInSight, caretScrolling, wheelNotches;
    std::map<int, std::vector<double>> copies, pastes, copyFrozen, ownPeak, paster, listingSize;
    bool complete = true;
    bool exact = true;
    for (int round = 0; round < kRounds; ++round) {
        for (const int mib : kSizes) {
            const std::optional<FloorRun> run = floor.Run(fixture::kLargeBase, mib * kMiB);
            if (!run) {
                std::fprintf(stderr, "the floor's read failed\n");
                return 1;
            }
            floors[mib].push_back(run->total);
            floorReads[mib].push_back(run->read);
            floorPrints[mib].push_back(run->print);
            const Dump dump = DumpThroughTheWindow(window, mib, meter);
            dumps[mib].push_back(dump.seconds);
            frozen[mib].push_back(dump.frozen);
            frozenFrom[mib].push_back(dump.frozenFrom);
            kept[mib].push_back(dump.keptPerByte);
            dumpPeak[mib].push_back(dump.peakPerByte);
            complete = complete && dump.complete;
            if (mib == 1 || mib == 16) {
                const Answers answers = AnswersToInput(window);
                caretInSight[mib].push_back(answers.caretInSight);
                caretScrolling[mib].push_back(answers.caretScrolling);
                wheelNotches[mib].push_back(answers.wheelNotch);
            }
            if (mib > kLargestCopy) {
                continue;
            }
            const Copy copy = CopyAndPaste(window, mib, argv[0], meter);
            copies[mib].push_back(copy.selectAndCopy);
            pastes[mib].push_back(copy.paste);
            copyFrozen[mib].push_back(copy.frozen);
            ownPeak[mib].push_back(copy.ownPeakPerByte);
            paster[mib].push_back(copy.pasterPerByte);
            listingSize[mib].push_back(copy.listingPerByte);
            exact = exact && copy.exact;
            if (const auto answer = CancelAnswer(window, mib)) {
                cancels[mib].push_back(*answer);
            }
        }
    }

    std::printf(
        "dump, click to listing painted, against the physical floor (ReadProcessMemory of the "
        "range and the listing printed into memory); the longest time without a handled event "
        "(a 10 ms timer's ticks, so up to 10 ms more than the window's own), and when it began, "
        "from the click\n");
    std::printf("  %-7s %8s %8s %8s %8s %8s %10s %8s\n", "size", "read ms", "print ms", "floor s",
                "dump s", "ratio", "frozen ms", "from ms");
    for (const int mib : kSizes) {
        std::printf("  %3d MiB %8.1f %8.1f %8.3f %8.3f %8.1f %10.1f %8.1f\n", mib,
                    Median(floorReads[mib]) * 1e3, Median(floorPrints[mib]) * 1e3,
                    Median(floors[mib]), Median(dumps[mib]),
                    Median(dumps[mib]) / Median(floors[mib]), Median(frozen[mib]) * 1e3,
                    Median(frozenFrom[mib]) * 1e3);
    }
    PrintAnswers(caretInSight, caretScrolling, wheelNotches);
    std::printf(
        "a cancel posted while the listing is written; select all and copy, the paste in "
        "another process, the longest freeze meanwhile\n");
    std::printf("  %-7s %9s %9s %9s %10s\n", "size", "cancel ms", "copy s", "paste s", "frozen ms");
    for (const int mib : kSizes) {
        if (mib <= kLargestCopy) {
            std::printf("  %3d MiB %9.1f %9.3f %9.2f %10.1f\n", mib, Median(cancels[mib]) * 1e3,
                        Median(copies[mib]), Median(pastes[mib]), Median(copyFrozen[mib]) * 1e3);
        }
    }
    // The box's own share leaves out the hex text the window keeps of its last read.
    constexpr double kHexPerByte = 2;
    std::printf(
        "memory, B per byte dumped: the listing (its UTF-16 text), kept after the dump, the "
        "dump's peak, the peak of select all, copy and the paste served on top of the dump, "
        "the pasting process's, and the box's at its peak (hex text left out)\n");
    std::printf("  %-7s %8s %8s %8s %8s %8s %8s\n", "size", "listing", "kept", "dump pk", "copy pk",
                "paster", "box pk");
    std::map<int, double> boxPeak;
    for (const int mib : kSizes) {
        if (mib > kLargestCopy) {
            std::printf("  %3d MiB %8s %8.2f %8.2f\n", mib, "", Median(kept[mib]),
                        Median(dumpPeak[mib]));
            continue;
        }
        boxPeak[mib] =
            std::max(Median(kept[mib]) + Median(ownPeak[mib]), Median(dumpPeak[mib])) - kHexPerByte;
        std::printf("  %3d MiB %8.3f %8.2f %8.2f %8.3f %8.2f %8.2f\n", mib,
                    Median(listingSize[mib]), Median(kept[mib]), Median(dumpPeak[mib]),
                    Median(ownPeak[mib]), Median(paster[mib]), boxPeak[mib]);
    }
    const auto limitFigure = toolkit::RichTextBox::PeakMemoryPerDumpedByte();
    std::printf("  the box's figure for the byte-count limit: %llu B per byte dumped\n",
                static_cast<unsigned long long>(limitFigure));

    double longestFreeze = 0;
    double mostKept = 0;
    for (const int mib : kSizes) {
        longestFreeze = std::max(longestFreeze, Median(frozen[mib]));
        mostKept = std::max(mostKept, Median(kept[mib]));
    }
    double longestCancel = 0;
    bool everyCancel = true;
    for (const int mib : kSizes) {
        if (mib <= kLargestCopy) {
            longestCancel = std::max(longestCancel, Median(cancels[mib]));
            everyCancel = everyCancel && !cancels[mib].empty();
        }
    }
    const bool memoryMeasured = Median(kept[16]) > 0;
    const double ratio = Median(dumps[1]) / Median(floors[1]);
    const std::vector<Target> targets = {
        {"1 MiB click to painted <= 3x its physical floor", true, ratio <= 3,
         Format("%.1fx", ratio)},
        {"16 MiB click to painted <= 1.5 s", true, Median(dumps[16]) <= 1.5,
         Format("%.2f s", Median(dumps[16]))},
        {"longest without handled events in a dump of up to 64 MiB <= 50 ms", true,
         longestFreeze <= 0.05, Format("%.0f ms", longestFreeze * 1e3)},
        {"kept <= 4 B per byte dumped at every size", memoryMeasured, mostKept <= 4,
         Format("%.1f B", mostKept)},
        // Within a hundredth: the resident size counts the pages of whatever else the phase
        // allocates too.
        {"select all, copy and paste of 16 MiB on top of the dump <= one listing (" +
             Format("%.3f B/byte, within 1 %%)", Median(listingSize[16])),
         memoryMeasured, Median(ownPeak[16]) <= 1.01 * Median(listingSize[16]),
         Format("%.3f B/byte", Median(ownPeak[16]))},
        {"the byte-count limit's figure covers the box at its peak at 16 MiB (" +
             std::to_string(limitFigure) + " B)",
         memoryMeasured, boxPeak[16] <= static_cast<double>(limitFigure),
         Format("%.1f B", boxPeak[16])},
        {"a cancel answered within 250 ms", everyCancel, longestCancel <= 0.25,
         Format("%.0f ms", longestCancel * 1e3)},
        {"every listing complete, and what is pasted the whole listing", true, exact && complete,
         exact && complete ? "yes" : "no"},
    };
    std::printf("targets:\n");
    int met = 0;
    std::string missed;
    for (const Target& t : targets) {
        met += t.measured && t.met ? 1 : 0;
        if (!t.measured || !t.met) {
            missed += (missed.empty() ? "" : "; ") + t.what;
        }
        std::printf("  %s: %s %s\n", t.what.c_str(), t.figure.c_str(),
                    !t.measured ? "NOT MEASURED"
                    : t.met     ? "met"
                                : "NOT MET");
    }
    std::printf("targets met: %d of %zu%s%s\n", met, targets.size(),
                missed.empty() ? "" : "; not met: ", missed.c_str());
    return met == static_cast<int>(targets.size()) ? 0 : 1;
}
