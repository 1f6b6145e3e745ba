// The dump window when the target's process ID is handed to a new process, on Linux, where a
// test may ask the kernel for an ID.

#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver.h"
#include "fixture_layout.h"
#include "fixture_process.h"
#include "held_child_linux.h"
#include "hex.h"
#include "kernel.h"
#include "process_operation.h"
#include "string_list.h"
#include "view_test_support.h"

namespace {

using namespace std::chrono_literals;

// The first test types this address as 30000000, so the two must change together. Its dump of 1024
// bytes fits well within the page of 4096.
constexpr std::uint32_t kMarkerBase = 0x30000000;
constexpr std::size_t kMarkerSize = 4096;

// A page at a fixed address whose bytes the children of the test process inherit.
class Marker {
public:
    // MAP_FIXED_NOREPLACE makes the mapping fail rather than replace memory already at this
    // address, and a failure is kept in page_ for valid() to find. MAP_PRIVATE gives a forked
    // child its own view: a later Fill here leaves the bytes of a running child as they were.
    explicit Marker(std::uint32_t base = kMarkerBase)
        : base_(base),
          page_(static_cast<std::uint8_t*>(::mmap(
              reinterpret_cast<void*>(std::uintptr_t{base}), kMarkerSize, PROT_READ | PROT_WRITE,
              MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0))) {}
    ~Marker() {
        // After a failed mmap page_ holds MAP_FAILED, which must not go to munmap.
        if (valid()) {
            ::munmap(page_, kMarkerSize);
        }
    }
    Marker(const Marker&) = delete;
    Marker& operator=(const Marker&) = delete;
    // Comparing with the requested address rules out both MAP_FAILED and a page placed elsewhere,
    // as a kernel that takes the address for a mere hint may do. Must hold before Fill is called.
    [[nodiscard]] bool valid() const {
        return page_ == reinterpret_cast<std::uint8_t*>(std::uintptr_t{base_});
    }
    void Fill(std::uint8_t value) { std::memset(page_, value, kMarkerSize); }

private:
    std::uint32_t base_;
    std::uint8_t* page_;
};

TEST(DumpWindowOnLinux, AReDumpAfterTheTargetsIdWentToANewProcessListsNothingOfIt) {
    Marker marker;
    ASSERT_TRUE(marker.valid());
    // Filled before the child starts, since the child sees the page as it was at its start.
    marker.Fill(0x11);
    auto target = std::make_unique<testsupport::HeldChild>();
    ASSERT_GT(target->pid(), 0);
    const pid_t id = target->pid();

    const testsupport::FixedPid source(id);
    // Stands ready for a message while the window opens, and goes before the dump that is to
    // succeed.
    auto loadAnswerer = std::make_unique<testsupport::MessageAnswerer>();
    const auto window = testsupport::OpenView(source);  // nothing is mapped at 400000
    loadAnswerer.reset();
    const testsupport::ViewControls controls(*window);
    controls.address.SetText("30000000");
    controls.bytes.SetText("1024");
    testsupport::Click(controls.dump);
    const std::string listing = controls.listing.Text();
    // Each byte gives two digits: 1024 bytes of 0x11 are 2048 times the digit 1.
    ASSERT_EQ(window->state().HexText, std::string(2048, '1'));

    // Read while the target still runs, because its start time can no longer be asked for once it
    // has ended.
    const std::optional<std::uint64_t> started =
        kernel::SystemServices().ProcessStartTime(static_cast<std::uint32_t>(id));
    ASSERT_TRUE(started.has_value());
    target.reset();
    // The ID will be the same, so the start time is what tells the two processes apart. Without
    // this wait the newcomer could start at the same reading of the clock and pass for the target.
    testsupport::WaitForStartClockPast(*started);
    // The newcomer inherits 0x22 where the target had 0x11, so a dump taken from the wrong process
    // would show as a row of 2s.
    marker.Fill(0x22);
    const testsupport::HeldChild newcomer(id);
    if (newcomer.pid() < 0) {
        GTEST_SKIP() << "cannot ask for a process ID here (clone3 with set_tid needs "
                        "CAP_CHECKPOINT_RESTORE): "
                     << std::strerror(newcomer.error());
    }
    ASSERT_EQ(newcomer.pid(), id);

    testsupport::MessageAnswerer answerer;
    testsupport::Click(controls.dump);
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, "プロセスのオープンに失敗しました");
    // The refused dump leaves both the listing and the stored digits of the first process in
    // place, with none of the newcomer's 2s.
    EXPECT_EQ(controls.listing.Text(), listing);
    EXPECT_EQ(window->state().HexText, std::string(2048, '1'));
}

// The process picked from the list is the one that held the ID then: a new process that has
// since been given the ID is not dumped in its place.
TEST(DumpWindowOnLinux, OpensNotOnANewProcessThatGotTheIdOfTheOneListed) {
    // The window dumps from this address when it opens, so here the opening itself is tested,
    // without typing an address.
    Marker marker(0x00400000);
    if (!marker.valid()) {
        GTEST_SKIP() << "the test program has memory at 00400000 here";
    }
    marker.Fill(0x11);
    auto target = std::make_unique<testsupport::HeldChild>();
    ASSERT_GT(target->pid(), 0);
    const pid_t id = target->pid();
    testsupport::StringList names;
    testsupport::StringList ids;
    ProcessOperation::StartTimes starts;
    ASSERT_EQ(ProcessOperation::ListProcesses(names, ids, starts),
              ProcessOperation::ListResult::Listed);
    // ids and starts run in parallel: the row where the ID is found also gives the index of its
    // start time.
    const auto row = std::find(ids.rows.begin(), ids.rows.end(), std::to_string(id));
    ASSERT_NE(row, ids.rows.end());
    const std::optional<std::uint64_t> listed =
        starts.at(static_cast<std::size_t>(row - ids.rows.begin()));
    ASSERT_TRUE(listed.has_value());
    // Carries the start time from the list along with the ID. This same source is used again
    // below, when the ID belongs to another process.
    const testsupport::FixedPid chosen(id, listed);
    {
        testsupport::MessageAnswerer answerer;
        const auto window = testsupport::OpenView(chosen);
        EXPECT_TRUE(answerer.seen.empty());
        // While the listed process still runs, its ID and start time agree and the opening dump
        // gives 1024 bytes of 0x11.
        EXPECT_EQ(window->state().HexText, std::string(2048, '1'));
    }

    target.reset();
    testsupport::WaitForStartClockPast(*listed);
    marker.Fill(0x22);
    const testsupport::HeldChild newcomer(id);
    if (newcomer.pid() < 0) {
        GTEST_SKIP() << "cannot ask for a process ID here (clone3 with set_tid needs "
                        "CAP_CHECKPOINT_RESTORE): "
                     << std::strerror(newcomer.error());
    }
    ASSERT_EQ(newcomer.pid(), id);
    {
        // The newcomer itself can be read.
        testsupport::MessageAnswerer answerer;
        // Made without the listed start time, so it accepts the present holder of the ID. Its dump
        // of 2s shows that the refusal below comes from the start time and not from an unreadable
        // process.
        const testsupport::FixedPid current(id);
        const auto window = testsupport::OpenView(current);
        EXPECT_TRUE(answerer.seen.empty());
        EXPECT_EQ(window->state().HexText, std::string(2048, '2'));
    }
    testsupport::MessageAnswerer answerer;
    const auto window = testsupport::OpenView(chosen);
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, "プロセスのオープンに失敗しました");
    EXPECT_EQ(answerer.seen[0].title, "オープンエラー");
    EXPECT_FALSE(answerer.seen[0].ownerShown);
    // There is no earlier dump to keep in a new window, so the listing and the digits are both
    // empty.
    EXPECT_EQ(testsupport::ViewControls(*window).listing.Text(), "");
    EXPECT_EQ(window->state().HexText, "");
}

#if defined(__SANITIZE_ADDRESS__)
// A constant instead of a conditional around the test keeps the test compiled in both kinds of
// build.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Returns bytes, or 0 when the file cannot be read or has no such entry. A line "VmSize: 20480 kB"
// gives 20480 * 1024 = 20971520.
[[nodiscard]] std::uint64_t AddressSpaceInUse() {
    std::ifstream status("/proc/self/status");
    for (std::string key; status >> key;) {
        std::uint64_t kibibytes = 0;
        if (key == "VmSize:" && status >> kibibytes) {
            return kibibytes * 1024;
        }
        // Drops the rest of the line, so that the next word read is again the key at the start of
        // a line.
        status.ignore(4096, '\n');
    }
    return 0;
}

// Under a real limit on its address space (as ulimit -v sets it): a count whose listing would
// not fit is refused before anything is read, and a dump that runs out of memory all the same,
// with the limit lifted, ends with the same message and the previous listing on screen.
// Says on the standard error what did not hold.
[[nodiscard]] bool DumpsUnderAnAddressSpaceLimit(std::int32_t pid) {
    bool held = true;
    // Notes a failure and goes on, so that one run reports all that did not hold. The outcome
    // leaves the process as an exit code made from `held`.
    const auto expect = [&held](bool seen, const char* what) {
        if (!seen) {
            std::cerr << "not so: " << what << std::endl;
            held = false;
        }
    };
    const testsupport::FixedPid source(pid);
    const auto window = testsupport::OpenView(source);
    const testsupport::ViewControls controls(*window);
    const std::string listing = controls.listing.Text();
    // Room for less than the read of 16 MiB (48 MiB), since its listing takes little room of
    // its own beyond the read, and far from enough for the text on the clipboard.
    constexpr std::uint64_t kRoom = 40 * 1024 * 1024;
    // Set before the address space is measured, so this text counts as in use and does not eat
    // into the room. Pasting it later needs at least 40 MiB more.
    testsupport::SetClipboard(std::string(kRoom, 'A'));
    // The limit covers the whole process, so the room is added to what is in use: with 100 MiB in
    // use the limit is 140 MiB. It stays in force for the rest of the process, which is why this
    // function runs in a child.
    const rlimit limit{.rlim_cur = AddressSpaceInUse() + kRoom, .rlim_max = RLIM_INFINITY};
    expect(::setrlimit(RLIMIT_AS, &limit) == 0, "the limit is set");
    controls.address.SetText("40000000");
    controls.bytes.SetText(std::to_string(fixture::kLargeSize));
    testsupport::MessageAnswerer answerer;
    // A dump that went ahead would first yield with the box hidden; a refused one, in its
    // message box.
    bool writing = false;
    // Queued before the click, because the click does not return until the dump is over. It runs
    // at the first chance the dump gives to other events.
    testsupport::Later(0, [&] { writing = !controls.listing.IsVisible(); });
    testsupport::Click(controls.dump);
    expect(answerer.seen.size() == 1, "one message for a count beyond the room");
    expect(!writing, "refused before the listing box changed");
    // 2048 digits are the 1024 bytes of the opening dump, still held.
    expect(window->state().HexText.size() == 2048, "nothing read");

    // Lifts the window's own check of the count while the system's limit stays, so this time the
    // dump starts and fails for want of memory.
    window->SetByteCountLimit(std::numeric_limits<std::int32_t>::max());
    testsupport::Click(controls.dump);
    // The answerer has kept the first message, so one more makes two.
    expect(answerer.seen.size() == 2, "one message for a read beyond the room");
    for (const testsupport::SeenMessage& message : answerer.seen) {
        expect(
            message.text == "ReadMemory 関数の引数が不正です" && message.title == "関数呼出エラー",
            "the argument message");
    }
    expect(controls.listing.Text() == listing, "the previous listing shown");
    expect(controls.listing.IsVisible(), "the listing box visible");
    expect(controls.dump.IsEnabled(), "再ダンプ enabled");

    testsupport::Activate(*window);
    controls.listing.Focus();
    testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "v"});
    expect(controls.listing.Text() == listing,
           "the listing as it was after a paste beyond the room");
    // Selecting everything first means the typed letter replaces the whole listing, which must
    // then be exactly "F".
    testsupport::Press({testsupport::Key::Letter, {.ctrl = true}, "a"});
    testsupport::Type("F");
    expect(controls.listing.Text() == "F", "the listing still takes what is typed");
    return held;
}

TEST(DumpWindowOnLinuxDeathTest, UnderAnAddressSpaceLimitTheListingNeverRunsPastItsRoom) {
    if (kSanitized) {
        GTEST_SKIP() << "the address sanitizer holds terabytes of address space for itself";
    }
    // This style runs the test program anew for the child instead of carrying on from a bare fork,
    // which matters where threads may be running. The child therefore repeats the test from its
    // start and makes a fixture process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const testsupport::FixtureProcess target;
    // _Exit ends the child at once with the result, running no destructors or exit handlers under
    // the memory limit.
    EXPECT_EXIT(std::_Exit(DumpsUnderAnAddressSpaceLimit(target.pid()) ? 0 : 1),
                testing::ExitedWithCode(0), "");
}

// The fixture holding a page whose reads never return while it runs (`mode`); nothing, and why
// in `why`, where the system gives no such page.
std::unique_ptr<testsupport::FixtureProcess> StallingTarget(const char* mode, std::string& why) {
    const std::string path = testsupport::FixtureProcess::ExecutablePath();
    try {
        // The path is passed twice: as the program to run and, by custom, as its first argument,
        // with the mode after it.
        return std::make_unique<testsupport::FixtureProcess>(path,
                                                             std::vector<std::string>{path, mode});
    } catch (const std::runtime_error& error) {
        why = error.what();
        return nullptr;
    }
}

TEST(DumpWindowOnLinux, AReadThatNeverReturnsLeavesTheWindowAnsweringAndCancelGivesItUp) {
    std::string why;
    const auto target = StallingTarget(fixture::kStallingRead, why);
    if (!target) {
        GTEST_SKIP() << why;
    }
    // Should the window stop answering, ending the target ends the read, and the test fails.
    testsupport::Watchdog watchdog(10s, [pid = target->pid()] { ::kill(pid, SIGKILL); });
    const testsupport::FixedPid source(target->pid());
    const auto window = testsupport::OpenView(source);
    const testsupport::ViewControls controls(*window);
    // The opening dump has 1024 bytes at 16 to a line, hence 64 lines.
    ASSERT_EQ(controls.listing.LineCount(), 64);
    const std::string listing = controls.listing.Text();
    const std::string hex = window->state().HexText;

    controls.address.SetText(testsupport::Hex8(fixture::kStallBase));
    controls.bytes.SetText("1024");
    testsupport::MessageAnswerer answerer;
    bool answered = false;
    // Queued first because the click on 再ダンプ below returns only when the dump has ended. These
    // checks thus run inside that click, with the read still pending, and the click on cancel is
    // what lets it return.
    testsupport::Later(300, [&] {
        answered = true;
        EXPECT_TRUE(answerer.seen.empty());
        EXPECT_TRUE(testsupport::BusyPointerSet(*window));
        EXPECT_TRUE(controls.listing.IsVisible());
        EXPECT_EQ(controls.listing.Text(), listing);
        EXPECT_TRUE(controls.cancel.IsEnabled());
        testsupport::Click(controls.cancel);
    });
    testsupport::Click(controls.dump);
    // Tells a dump ended by cancel from one that ended because the watchdog killed the target.
    EXPECT_FALSE(watchdog.fired()) << "the window answered nothing while the read ran";
    EXPECT_TRUE(answered) << "the window handled no event while the read ran";
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, "メモリデータの読み込みに失敗しました");
    EXPECT_EQ(answerer.seen[0].title, "リードエラー");
    EXPECT_EQ(controls.listing.Text(), listing);
    EXPECT_TRUE(controls.listing.IsVisible());
    EXPECT_EQ(window->state().HexText, hex);
    EXPECT_EQ(controls.dump.Caption(), "再ダンプ");
    EXPECT_TRUE(controls.dump.IsEnabled());
    EXPECT_FALSE(controls.cancel.IsEnabled());
    EXPECT_FALSE(testsupport::BusyPointerSet(*window));

    // The read given up on holds nothing of the window's: the next one is made as usual.
    controls.address.SetText(testsupport::Hex8(fixture::kKnownBase));
    testsupport::Click(controls.dump);
    // Still the one message from the cancelled read: the new dump adds none.
    EXPECT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(window->state().HexText, testsupport::KnownHex(0, 1024));
}

using DumpWindowOnLinuxDeathTest = testing::Test;

TEST(DumpWindowOnLinuxDeathTest, EndAndTheCloseBoxEndTheProgramWhileAReadNeverReturns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string why;
    // A trial run, ended at once, to skip where no such page can be had. Each child below starts
    // its own target.
    if (!StallingTarget(fixture::kStallingRead, why)) {
        GTEST_SKIP() << why;
    }
    struct Way {
        const char* what;
        const char* mode;
        bool closeBox;
    };
    const Way ways[] = {
        {"終了 during a re-dump", fixture::kStallingRead, false},
        {"the close box during a re-dump", fixture::kStallingRead, true},
        {"終了 during the first dump", fixture::kStallingImage, false},
        {"the close box during the first dump", fixture::kStallingImage, true},
    };
    for (const Way& way : ways) {
        // Only exit code 0 passes, and it has to come from the window ending the program. The
        // codes 3 to 6 mark the ways to fail: no target, no answer, a wrong first window, and a
        // program that went on.
        EXPECT_EXIT(
            {
                const auto target = StallingTarget(way.mode, why);
                if (!target) {
                    std::fprintf(stderr, "no target: %s\n", why.c_str());
                    std::exit(3);
                }
                const testsupport::Watchdog watchdog(10s, [] {
                    std::fprintf(stderr, "the window answered nothing for 10 s\n");
                    // The window may be stuck here, so the process ends without destructors or
                    // exit handlers that could wait on it.
                    std::_Exit(4);
                });
                const testsupport::FixedPid source(target->pid());
                view::frmProcessView window(source);
                const testsupport::ViewControls controls(window);
                const bool firstDump = way.mode == std::string(fixture::kStallingImage);
                const auto endLater = [&] {
                    testsupport::Later(300, [&] {
                        // The first dump's window comes on screen, which its read would otherwise
                        // hold off for good; that dump still cannot be cancelled.
                        if (firstDump && (!window.IsVisible() || controls.cancel.IsEnabled())) {
                            std::fprintf(stderr, "the first dump's window is %s\n",
                                         window.IsVisible() ? "cancellable" : "not shown");
                            std::exit(5);
                        }
                        if (way.closeBox) {
                            testsupport::CloseBox(window);
                        } else {
                            testsupport::Click(controls.end);
                        }
                    });
                };
                if (firstDump) {
                    // Must come before Show, which starts the first dump and with it the read that
                    // stalls.
                    endLater();
                    window.Show();
                } else {
                    window.Show();
                    testsupport::Activate(window);
                    controls.address.SetText(testsupport::Hex8(fixture::kStallBase));
                    // Queued after the opening dump is done, so that the 300 ms fall within the
                    // re-dump started by the next click.
                    endLater();
                    testsupport::Click(controls.dump);
                }
                testsupport::ProcessEvents();
                std::fprintf(stderr, "the program went on\n");
                std::exit(6);
            },
            testing::ExitedWithCode(0), "")
            << way.what;
    }
}

}  // namespace
