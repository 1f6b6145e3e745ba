// Dumps through the real dump window on the Win32 back end at 1, 4 and 16 MiB, from the click
// on 再ダンプ until the listing is painted, against a floor: the per-byte passes at the rate the
// back end looks at its queue, and the listing appended to a plain UTF-16 string, the least
// the design needs, done the plainest way. Also the longest time without a handled event (a
// timer probe), the answer to a cancel, the memory kept per byte, and selecting, copying and
// pasting the whole listing into another process. Sizes are interleaved, figures are medians.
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
#include "process_operation.h"
#include "program.h"
#include "rich_text_box.h"
#include "text_box.h"
#include "win32/native.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMiB = 1 << 20;
constexpr int kSizes[] = {1, 4, 16};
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

// The longest gap between two handled ticks of a 5 ms timer: how long the window went without
// handling its events.
class FreezeProbe {
public:
    FreezeProbe() {
        probe_ = this;
        last_ = Clock::now();
        timer_ = ::SetTimer(nullptr, kProbe, 5, Tick);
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

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        const auto now = Clock::now();
        probe_->longest_ = std::max(probe_->longest_, Seconds(probe_->last_, now));
        probe_->last_ = now;
    }
    static inline FreezeProbe* probe_ = nullptr;
    UINT_PTR timer_ = 0;
    Clock::time_point last_;
    double longest_ = 0;
};

// The floor: every byte's pass with a look at the queue once a millisecond, as the back end
// looks, and the listing's characters appended to one UTF-16 string.
double Floor(const std::string& hex, std::uint32_t start) {
    LARGE_INTEGER frequency{};
    static_cast<void>(::QueryPerformanceFrequency(&frequency));
    const LONGLONG interval = frequency.QuadPart / 1000;
    LONGLONG last = 0;
    std::wstring text;
    const auto began = Clock::now();
    const std::size_t bytes = hex.size() / 2;
    wchar_t head[16];
    for (std::size_t i = 0; i < bytes; ++i) {
        if (i % 16 == 0) {
            std::swprintf(head, 16, L"\r\n%08X  ", static_cast<unsigned>(start + i));
            text += head;
        }
        text += static_cast<wchar_t>(hex[2 * i]);
        text += static_cast<wchar_t>(hex[2 * i + 1]);
        text += L' ';
        LARGE_INTEGER now{};
        static_cast<void>(::QueryPerformanceCounter(&now));
        if (now.QuadPart - last >= interval) {
            last = now.QuadPart;
            MSG message{};
            while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                static_cast<void>(::DispatchMessageW(&message));
            }
        }
    }
    text.erase(0, 2);
    return Seconds(began, Clock::now());
}

struct Dump {
    double seconds = 0;
    double frozen = 0;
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
        dump.peakPerByte = (peak.Peak() - before) / (mib * double{kMiB});
    }
    dump.keptPerByte = (meter.Read().now - before) / (mib * double{kMiB});
    dump.complete = listing.LineCount() == mib * kMiB / 16;
    return dump;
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

const char* Verdict(bool met) {
    return met ? "met" : "NOT MET";
}

}  // namespace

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

    std::map<int, std::vector<double>> floors, dumps, frozen, kept, dumpPeak, cancels;
    std::map<int, std::vector<double>> copies, pastes, copyFrozen, ownPeak, paster, listingSize;
    bool complete = true;
    bool exact = true;
    for (int round = 0; round < kRounds; ++round) {
        for (const int mib : kSizes) {
            std::string hex;
            if (ProcessOperation::ReadMemory(target.pid(), "40000000", mib * kMiB, hex) !=
                ProcessOperation::ReadResult::Success) {
                std::fprintf(stderr, "the read failed\n");
                return 1;
            }
            floors[mib].push_back(Floor(hex, fixture::kLargeBase));
            hex = {};
            const Dump dump = DumpThroughTheWindow(window, mib, meter);
            dumps[mib].push_back(dump.seconds);
            frozen[mib].push_back(dump.frozen);
            kept[mib].push_back(dump.keptPerByte);
            dumpPeak[mib].push_back(dump.peakPerByte);
            complete = complete && dump.complete;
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

    std::printf("  %-6s %9s %9s %7s %10s %9s %9s %10s %9s\n", "size", "floor s", "dump s", "ratio",
                "frozen ms", "cancel ms", "copy s", "paste s", "frozen ms");
    for (const int mib : kSizes) {
        std::printf("  %3d MiB %9.2f %9.2f %7.2f %10.1f %9.1f %9.3f %10.2f %9.1f\n", mib,
                    Median(floors[mib]), Median(dumps[mib]),
                    Median(dumps[mib]) / Median(floors[mib]), Median(frozen[mib]) * 1e3,
                    Median(cancels[mib]) * 1e3, Median(copies[mib]), Median(pastes[mib]),
                    Median(copyFrozen[mib]) * 1e3);
    }
    // The box's own share leaves out the hex text the window keeps of its last read.
    constexpr double kHexPerByte = 2;
    std::printf(
        "memory, B per byte dumped: the listing (its UTF-16 text), kept after the dump, the "
        "dump's peak, the peak of select all, copy and the paste served on top of the dump, "
        "the pasting process's, and the box's at its peak (hex text left out)\n");
    std::printf("  %-6s %8s %8s %8s %8s %8s %8s\n", "size", "listing", "kept", "dump pk", "copy pk",
                "paster", "box pk");
    std::map<int, double> boxPeak;
    for (const int mib : kSizes) {
        boxPeak[mib] =
            std::max(Median(kept[mib]) + Median(ownPeak[mib]), Median(dumpPeak[mib])) - kHexPerByte;
        std::printf("  %3d MiB %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f\n", mib,
                    Median(listingSize[mib]), Median(kept[mib]), Median(dumpPeak[mib]),
                    Median(ownPeak[mib]), Median(paster[mib]), boxPeak[mib]);
    }
    const auto limitFigure = toolkit::RichTextBox::PeakMemoryPerDumpedByte();
    std::printf("  the box's figure for the byte-count limit: %llu B per byte dumped\n",
                static_cast<unsigned long long>(limitFigure));

    const double perByte1 = Median(dumps[1]) / 1;
    const double perByte16 = Median(dumps[16]) / 16;
    double longestCancel = 0;
    bool everyCancel = true;
    for (const int mib : kSizes) {
        longestCancel = std::max(longestCancel, Median(cancels[mib]));
        everyCancel = everyCancel && !cancels[mib].empty();
    }
    std::printf("targets:\n");
    std::printf("  1 MiB click to painted <= 2.5 s: %.2f s %s\n", Median(dumps[1]),
                Verdict(Median(dumps[1]) <= 2.5));
    std::printf("  16 MiB click to painted <= 40 s: %.2f s %s\n", Median(dumps[16]),
                Verdict(Median(dumps[16]) <= 40));
    std::printf("  time per byte flat within 20 %% from 1 to 16 MiB: %+.0f %% %s\n",
                (perByte16 / perByte1 - 1) * 100,
                Verdict(std::abs(perByte16 / perByte1 - 1) <= 0.2));
    std::printf("  longest freeze of a dump <= 100 ms at 1 MiB: %.0f ms %s\n",
                Median(frozen[1]) * 1e3, Verdict(Median(frozen[1]) <= 0.1));
    std::printf("  longest freeze of a dump <= 250 ms at 16 MiB: %.0f ms %s\n",
                Median(frozen[16]) * 1e3, Verdict(Median(frozen[16]) <= 0.25));
    std::printf("  longest freeze of select, copy and paste <= 100 ms at 1 MiB: %.0f ms %s\n",
                Median(copyFrozen[1]) * 1e3, Verdict(Median(copyFrozen[1]) <= 0.1));
    std::printf("  longest freeze of select, copy and paste <= 250 ms at 16 MiB: %.0f ms %s\n",
                Median(copyFrozen[16]) * 1e3, Verdict(Median(copyFrozen[16]) <= 0.25));
    std::printf(
        "  a cancel answered within 250 ms: %.0f ms %s (終了 and the close box are "
        "handled in the same event pass)\n",
        longestCancel * 1e3,
        everyCancel ? Verdict(longestCancel <= 0.25) : "NOT MEASURED: a dump ended first");
    const bool measured = Median(kept[16]) > 0;
    for (const int mib : kSizes) {
        std::printf("  memory kept <= 20 B per byte dumped at %d MiB: %.1f %s\n", mib,
                    Median(kept[mib]),
                    measured ? Verdict(Median(kept[mib]) <= 20) : "NOT MEASURED");
    }
    for (const int mib : kSizes) {
        std::printf(
            "  select all, copy and paste at %d MiB <= twice the listing (%.1f B/byte): "
            "%.1f B/byte %s\n",
            mib, 2 * Median(listingSize[mib]), Median(ownPeak[mib]),
            measured ? Verdict(Median(ownPeak[mib]) <= 2 * Median(listingSize[mib]))
                     : "NOT MEASURED");
    }
    std::printf(
        "  the byte-count limit's figure covers the box at its peak at 16 MiB: %.1f %s\n",
        boxPeak[16],
        measured ? Verdict(boxPeak[16] <= static_cast<double>(limitFigure)) : "NOT MEASURED");
    std::printf("  what is pasted is the whole listing: %s\n", Verdict(exact && complete));
    return complete && exact ? 0 : 1;
}
