// A 1 MiB dump through the real dump window on the Win32 back end, from the click on 再ダンプ
// until the handler returns with the listing shown, and its parts: the read, the event
// processing after every byte, and setting the listing into the edit box. Also what a look at
// an empty message queue costs. Run by hand on Windows or under Wine; under Wine the figures
// are Wine's, not Windows'.

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command_button.h"
#include "driver.h"
#include "fixture_layout.h"
#include "fixture_process.h"
#include "frm_process_view.h"
#include "listing_writer.h"
#include "process_operation.h"
#include "program.h"
#include "rich_text_box.h"
#include "text_box.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMiB = 1 << 20;
constexpr const char* kAddress = "400000";

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

template <class Work>
double Timed(Work work) {
    const auto start = Clock::now();
    work();
    return Seconds(start, Clock::now());
}

struct FixedPid final : view::PidSource {
    std::int32_t pid = 0;
    std::int32_t PID() const override { return pid; }
};

struct StringSink final : view::ListingSink {
    std::string text;
    void Append(std::string_view piece) override { text += piece; }
    void SetEmpty() override { text.clear(); }
    void DropOpeningBreak() override { text.erase(0, 2); }
};

template <class T>
T& Named(const toolkit::Window& window, const char* name) {
    return dynamic_cast<T&>(*window.Find(name));
}

// What PeekMessageW costs when the queue is empty, per call.
double EmptyPeekSeconds() {
    constexpr int kLooks = 2000;
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        static_cast<void>(::DispatchMessageW(&message));
    }
    return Timed([&] {
               for (int i = 0; i < kLooks; ++i) {
                   static_cast<void>(::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
               }
           }) /
           kLooks;
}

}  // namespace

int main(int, char** argv) {
    toolkit::Application application(argv[0]);
    testsupport::FixtureProcess target;
    const char* where = testsupport::RunningUnderWine() ? "under Wine (not Windows)" : "on Windows";
    std::printf("nozoki Win32 dump of 1 MiB at %s, %s\n", kAddress, where);

    const double peek = EmptyPeekSeconds();
    std::printf("  empty PeekMessageW                 %8.1f us a look\n", peek * 1e6);
    std::printf("  looking after every byte would be  %8.2f s for 1 MiB\n", peek * kMiB);

    std::string hex;
    const double read = Timed([&] {
        if (ProcessOperation::ReadMemory(target.pid(), kAddress, kMiB, hex) !=
            ProcessOperation::ReadResult::Success) {
            std::fprintf(stderr, "the read failed\n");
            std::exit(1);
        }
    });
    std::printf("  read (ReadMemory)                  %8.3f s\n", read);

    StringSink sink;
    const double events = Timed([&] {
        view::WriteListing(sink, fixture::kImageBase, hex, kMiB, [] {
            toolkit::ProcessPendingEvents();
            return false;
        });
    });
    std::printf("  listing with events after each byte %7.3f s (%zu characters)\n", events,
                sink.text.size());

    FixedPid source;
    source.pid = target.pid();
    view::frmProcessView window(source);
    window.Show();
    testsupport::Activate(window);
    auto& listing = Named<toolkit::RichTextBox>(window, "rtxtProcessDump");
    const double set = Timed([&] { listing.SetText(sink.text); });
    std::printf("  the listing into the edit box       %7.3f s (WM_SETTEXT)\n", set);

    Named<toolkit::TextBox>(window, "txtAddress").SetText(kAddress);
    Named<toolkit::TextBox>(window, "txtBytes").SetText(std::to_string(kMiB));
    const double whole =
        Timed([&] { testsupport::Click(Named<toolkit::CommandButton>(window, "cmdDump")); });
    const bool complete = listing.Text() == sink.text;
    std::printf("  whole dump, click to listing shown  %7.3f s (target 10 s)%s\n", whole,
                complete ? "" : "  THE LISTING IS NOT THE ONE EXPECTED");
    std::printf("  rest (window, hidden fill, restore) %7.3f s\n", whole - read - events - set);
    return complete ? 0 : 1;
}
