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
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "command_button.h"
#include "driver.h"
#include "fixture_layout.h"
#include "fixture_process.h"
#include "frm_process_view.h"
#include "kernel.h"
#include "native.h"
#include "process_operation.h"
#include "program.h"
#include "rich_text_box.h"
#include "text_box.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMiB = 1 << 20;
constexpr int kSizes[] = {1, 4, 16};
constexpr int kRounds = 3;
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
    return dynamic_cast<T&>(*window.Find(name));
}

[[nodiscard]] double PrivateBytes() {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    static_cast<void>(::GetProcessMemoryInfo(::GetCurrentProcess(),
                                             reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                             sizeof(counters)));
    return static_cast<double>(counters.PrivateUsage);
}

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
    bool complete = false;
};

Dump DumpThroughTheWindow(view::frmProcessView& window, int mib) {
    auto& listing = Named<toolkit::RichTextBox>(window, "rtxtProcessDump");
    listing.SetText("");
    Named<toolkit::TextBox>(window, "txtAddress").SetText("40000000");
    Named<toolkit::TextBox>(window, "txtBytes").SetText(std::to_string(mib * kMiB));
    testsupport::ProcessEvents();
    const double before = PrivateBytes();
    Dump dump;
    {
        const FreezeProbe probe;
        const auto began = Clock::now();
        testsupport::Click(Named<toolkit::CommandButton>(window, "cmdDump"));
        static_cast<void>(::UpdateWindow(toolkit::win32::HwndOf(window)));
        static_cast<void>(::UpdateWindow(toolkit::win32::HwndOf(listing)));
        dump.seconds = Seconds(began, Clock::now());
        dump.frozen = probe.Longest();
    }
    dump.keptPerByte = (PrivateBytes() - before) / (mib * double{kMiB});
    dump.complete = listing.LineCount() == mib * kMiB / 16;
    return dump;
}

// From a cancel click posted in the middle of a dump until the dump has ended.
double CancelAnswer(view::frmProcessView& window, int mib) {
    Named<toolkit::TextBox>(window, "txtAddress").SetText("40000000");
    Named<toolkit::TextBox>(window, "txtBytes").SetText(std::to_string(mib * kMiB));
    Clock::time_point posted;
    testsupport::Later(300, [&] {
        posted = Clock::now();
        testsupport::QueueClicks(Named<toolkit::CommandButton>(window, "cmdCancel"), 1);
    });
    testsupport::Click(Named<toolkit::CommandButton>(window, "cmdDump"));
    return Seconds(posted, Clock::now());
}

struct Copy {
    double selectAndCopy = 0;
    double paste = 0;
    double frozen = 0;
    double ownPeakPerByte = 0;
    double pasterPerByte = 0;
    bool exact = false;
};

// Ctrl+A, Ctrl+C in the listing, then this program started again as another process that
// pastes it, while this one serves the paste from its event loop.
Copy CopyAndPaste(view::frmProcessView& window, int mib, const char* self) {
    auto& listing = Named<toolkit::RichTextBox>(window, "rtxtProcessDump");
    Copy copy;
    const std::size_t expected = toolkit::win32::Wide(listing.Text()).size();
    // The other process is started first and waits, so that its start is not counted.
    const HANDLE go = ::CreateEventW(nullptr, TRUE, FALSE, L"nozoki-bench-paste");
    std::wstring command =
        L"\"" + toolkit::win32::Wide(self) + L"\" --paste " + std::to_wstring(expected);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION paster{};
    if (go == nullptr || !::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                                           nullptr, nullptr, &startup, &paster)) {
        std::fprintf(stderr, "the pasting process did not start\n");
        return copy;
    }
    ::Sleep(1000);
    testsupport::ProcessEvents();
    const double before = PrivateBytes();
    const FreezeProbe probe;
    const auto began = Clock::now();
    listing.Focus();
    testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "a"});
    testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "c"});
    copy.selectAndCopy = Seconds(began, Clock::now());
    const auto pasteBegan = Clock::now();
    static_cast<void>(::SetEvent(go));
    double peak = PrivateBytes();
    while (::MsgWaitForMultipleObjects(1, &paster.hProcess, FALSE, 60000, QS_ALLINPUT) ==
           WAIT_OBJECT_0 + 1) {
        MSG message{};
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            toolkit::win32::Deliver(message);
        }
        peak = std::max(peak, PrivateBytes());
    }
    copy.paste = Seconds(pasteBegan, Clock::now());
    copy.frozen = probe.Longest();
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof(counters);
    static_cast<void>(::GetProcessMemoryInfo(paster.hProcess, &counters, sizeof(counters)));
    DWORD status = 1;
    static_cast<void>(::GetExitCodeProcess(paster.hProcess, &status));
    static_cast<void>(::CloseHandle(paster.hThread));
    static_cast<void>(::CloseHandle(paster.hProcess));
    static_cast<void>(::CloseHandle(go));
    const double bytes = mib * double{kMiB};
    copy.ownPeakPerByte = (peak - before) / bytes;
    copy.pasterPerByte = static_cast<double>(counters.PeakWorkingSetSize) / bytes;
    copy.exact = status == 0;
    return copy;
}

// The other process: takes the text from the clipboard, and says whether it has the length.
int Paste(std::size_t expected) {
    const HANDLE go = ::OpenEventW(SYNCHRONIZE, FALSE, L"nozoki-bench-paste");
    if (go == nullptr || ::WaitForSingleObject(go, 60000) != WAIT_OBJECT_0) {
        return 4;
    }
    static_cast<void>(::CloseHandle(go));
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
    static_cast<void>(::CloseClipboard());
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

    FixedPid source;
    source.pid = target.pid();
    view::frmProcessView window(source);
    window.Show();
    testsupport::Activate(window);

    std::map<int, std::vector<double>> floors, dumps, frozen, kept, cancels;
    std::map<int, std::vector<double>> copies, pastes, copyFrozen, ownPeak, paster;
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
            const Dump dump = DumpThroughTheWindow(window, mib);
            dumps[mib].push_back(dump.seconds);
            frozen[mib].push_back(dump.frozen);
            kept[mib].push_back(dump.keptPerByte);
            complete = complete && dump.complete;
            const Copy copy = CopyAndPaste(window, mib, argv[0]);
            copies[mib].push_back(copy.selectAndCopy);
            pastes[mib].push_back(copy.paste);
            copyFrozen[mib].push_back(copy.frozen);
            ownPeak[mib].push_back(copy.ownPeakPerByte);
            paster[mib].push_back(copy.pasterPerByte);
            exact = exact && copy.exact;
            cancels[mib].push_back(CancelAnswer(window, mib));
        }
    }

    std::printf("  %-6s %9s %9s %7s %10s %8s %9s %9s %10s %9s %9s\n", "size", "floor s", "dump s",
                "ratio", "frozen ms", "B/byte", "cancel ms", "copy s", "paste s", "frozen ms",
                "+B/byte");
    for (const int mib : kSizes) {
        std::printf("  %3d MiB %9.2f %9.2f %7.2f %10.1f %8.1f %9.1f %9.3f %10.2f %9.1f %9.1f\n",
                    mib, Median(floors[mib]), Median(dumps[mib]),
                    Median(dumps[mib]) / Median(floors[mib]), Median(frozen[mib]) * 1e3,
                    Median(kept[mib]), Median(cancels[mib]) * 1e3, Median(copies[mib]),
                    Median(pastes[mib]), Median(copyFrozen[mib]) * 1e3, Median(ownPeak[mib]));
    }
    std::printf("  the pasting process's own peak: %.1f B per byte dumped at 16 MiB\n",
                Median(paster[16]));
    std::printf("  the box's figure for the byte-count limit: %llu B per byte dumped\n",
                static_cast<unsigned long long>(toolkit::RichTextBox::PeakMemoryPerDumpedByte()));

    const double perByte1 = Median(dumps[1]) / 1;
    const double perByte16 = Median(dumps[16]) / 16;
    const double listingBytes = 2 * 3.75;  // UTF-16 characters of the listing per byte dumped
    double longestCancel = 0;
    for (const int mib : kSizes) {
        longestCancel = std::max(longestCancel, Median(cancels[mib]));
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
        longestCancel * 1e3, Verdict(longestCancel <= 0.25));
    std::printf(
        "  copy and paste at 16 MiB <= twice the listing (%.1f B/byte): %.1f + %.1f "
        "B/byte %s\n",
        2 * listingBytes, Median(ownPeak[16]), Median(paster[16]),
        Median(ownPeak[16]) == 0
            ? "NOT MEASURED: the system tells no working set"
            : Verdict(Median(ownPeak[16]) + Median(paster[16]) <= 2 * listingBytes));
    std::printf("  memory kept <= 20 B per byte dumped at 16 MiB: %.1f %s\n", Median(kept[16]),
                Median(kept[16]) == 0 ? "NOT MEASURED: the system tells no working set"
                                      : Verdict(Median(kept[16]) <= 20));
    std::printf("  what is pasted is the whole listing: %s\n", Verdict(exact && complete));
    return complete && exact ? 0 : 1;
}
