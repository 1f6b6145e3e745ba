// The dump window while a read takes long or never returns, on every back end. Only on Linux
// can a real target hold a read (a userfaultfd page, in frm_process_view_linux_test.cpp); here
// the system's services stand in for it, holding a read of one address for as long as a test
// says.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "driver.h"
#include "fixture_layout.h"
#include "frm_memory_map.h"
#include "hex.h"
#include "kernel.h"
#include "list_view.h"
#include "menu_bar.h"
#include "view_test_support.h"

namespace {

using namespace std::chrono_literals;
using testsupport::FixedPid;
using testsupport::MessageAnswerer;
using testsupport::ViewControls;

// The system's services, but a read at `held` waits until it is let go of, or fails after
// `failAfter` where that is given; every handle given out is closed again before it goes.
class HoldingServices final : public kernel::ProcessServices {
public:
    explicit HoldingServices(std::uint64_t held,
                             std::optional<std::chrono::milliseconds> failAfter = std::nullopt)
        : held_(held), failAfter_(failAfter) {}
    ~HoldingServices() override {
        LetGo();
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, 10s, [this] { return open_ == 0; })) {
            std::fprintf(stderr, "a handle of the read given up on was never closed\n");
            std::abort();
        }
    }
    HoldingServices(const HoldingServices&) = delete;
    HoldingServices& operator=(const HoldingServices&) = delete;

    // The held read, and any that comes later, goes on.
    void LetGo() {
        const std::lock_guard lock(mutex_);
        letGo_ = true;
        changed_.notify_all();
    }

    // Whether a held read has failed by now.
    [[nodiscard]] bool Failed() {
        const std::lock_guard lock(mutex_);
        return failed_;
    }

    [[nodiscard]] int OpenHandles() {
        const std::lock_guard lock(mutex_);
        return open_;
    }

    kernel::Handle OpenProcess(std::uint32_t access, bool inherit, std::uint32_t id) override {
        const kernel::Handle handle = system_.OpenProcess(access, inherit, id);
        if (handle != kernel::kNoHandle) {
            const std::lock_guard lock(mutex_);
            ++open_;
        }
        return handle;
    }
    bool ReadProcessMemory(kernel::Handle process, std::uint64_t address, void* buffer,
                           std::size_t size, std::uint32_t* bytesRead) override {
        if (address == held_) {
            std::unique_lock lock(mutex_);
            if (failAfter_) {
                changed_.wait_for(lock, *failAfter_, [this] { return letGo_; });
                failed_ = true;
                return false;
            }
            changed_.wait(lock, [this] { return letGo_; });
        }
        return system_.ReadProcessMemory(process, address, buffer, size, bytesRead);
    }
    std::optional<kernel::AddressSpace> QueryAddressSpace(kernel::Handle process) override {
        return system_.QueryAddressSpace(process);
    }
    std::optional<std::vector<kernel::MemoryRegion>> QueryRegions(kernel::Handle process) override {
        return system_.QueryRegions(process);
    }
    bool CloseHandle(kernel::Handle handle) override {
        const bool closed = system_.CloseHandle(handle);
        const std::lock_guard lock(mutex_);
        --open_;
        changed_.notify_all();
        return closed;
    }
    kernel::Handle CreateToolhelp32Snapshot(std::uint32_t flags, std::uint32_t id) override {
        return system_.CreateToolhelp32Snapshot(flags, id);
    }
    bool Process32First(kernel::Handle snapshot, kernel::PROCESSENTRY32* entry) override {
        return system_.Process32First(snapshot, entry);
    }
    bool Process32Next(kernel::Handle snapshot, kernel::PROCESSENTRY32* entry) override {
        return system_.Process32Next(snapshot, entry);
    }
    std::optional<std::uint64_t> SnapshotStartTime(kernel::Handle snapshot,
                                                   const kernel::PROCESSENTRY32& entry) override {
        return system_.SnapshotStartTime(snapshot, entry);
    }
    std::optional<std::string> SnapshotName(kernel::Handle snapshot,
                                            const kernel::PROCESSENTRY32& entry) override {
        return system_.SnapshotName(snapshot, entry);
    }
    std::string AnsiToText(std::string_view bytes) override { return system_.AnsiToText(bytes); }
    char PathSeparator() const override { return system_.PathSeparator(); }
    std::optional<std::uint64_t> ProcessStartTime(std::uint32_t id) override {
        return system_.ProcessStartTime(id);
    }

private:
    kernel::ProcessServices& system_ = kernel::SystemServices();
    const std::uint64_t held_;
    const std::optional<std::chrono::milliseconds> failAfter_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool letGo_ = false;
    bool failed_ = false;
    int open_ = 0;
};

class HeldRead : public testsupport::TargetSuite {
protected:
    static FixedPid TargetPid() { return FixedPid(target_->pid()); }
};

TEST_F(HeldRead, CancelGivesUpAReadThatDoesNotReturnAndTheReadLetsGoOfItsHandleWhenItEnds) {
    HoldingServices services(fixture::kKnownBase + 0x1000);
    // Should the window stop answering, the read goes on, and the test fails.
    testsupport::Watchdog watchdog(10s, [&] { services.LetGo(); });
    const FixedPid source = TargetPid();
    view::frmProcessView window(source, services);
    window.Show();
    testsupport::Activate(window);
    const ViewControls controls(window);
    ASSERT_EQ(controls.listing.LineCount(), 64);
    const std::string listing = controls.listing.Text();
    const std::string hex = window.state().HexText;

    controls.address.SetText(testsupport::Hex8(fixture::kKnownBase + 0x1000));
    controls.bytes.SetText("1024");
    MessageAnswerer answerer;
    bool answered = false;
    testsupport::Later(300, [&] {
        answered = true;
        EXPECT_TRUE(answerer.seen.empty());
        EXPECT_TRUE(testsupport::BusyPointerSet(window));
        EXPECT_TRUE(controls.listing.IsVisible());
        EXPECT_EQ(controls.dump.Caption(), "再ダンプ");
        EXPECT_EQ(services.OpenHandles(), 1);
        // 再ダンプ starts no second dump meanwhile.
        testsupport::Click(controls.dump);
        testsupport::Click(controls.cancel);
    });
    testsupport::Click(controls.dump);
    EXPECT_FALSE(watchdog.fired()) << "the window answered nothing while the read ran";
    ASSERT_TRUE(answered) << "the window handled no event while the read ran";
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, "メモリデータの読み込みに失敗しました");
    EXPECT_EQ(answerer.seen[0].title, "リードエラー");
    EXPECT_EQ(controls.listing.Text(), listing);
    EXPECT_EQ(window.state().HexText, hex);
    EXPECT_TRUE(window.state().CancelRequested);
    EXPECT_TRUE(controls.dump.IsEnabled());
    EXPECT_FALSE(controls.cancel.IsEnabled());
    EXPECT_FALSE(testsupport::BusyPointerSet(window));
    EXPECT_EQ(testsupport::FocusedName(window), "cmdDump");

    // The read given up on still holds its handle; the next read is made beside it.
    EXPECT_EQ(services.OpenHandles(), 1);
    controls.address.SetText(testsupport::Hex8(fixture::kKnownBase));
    testsupport::Click(controls.dump);
    EXPECT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(window.state().HexText, testsupport::KnownHex(0, 1024));
    EXPECT_EQ(services.OpenHandles(), 1);
}

// While the read runs the window answers its events, but nothing that would start another
// dump can be chosen: not the map, not 64 ビット アドレス, not a pick in a map already open,
// which would put its region into the boxes while the listing shown is of another.
TEST_F(HeldRead, NothingThatStartsADumpCanBeChosenWhileTheReadRuns) {
    HoldingServices services(fixture::kKnownBase + 0x1000);
    testsupport::Watchdog watchdog(10s, [&] { services.LetGo(); });
    const FixedPid source = TargetPid();
    view::frmProcessView window(source, services);
    window.Show();
    testsupport::Activate(window);
    const ViewControls controls(window);
    testsupport::PressAll({{testsupport::Key::Alt, {}, {}},
                           {testsupport::Key::Letter, {}, "v"},
                           {testsupport::Key::Letter, {}, "m"}});
    testsupport::ProcessEvents();
    view::frmMemoryMap* map = window.memoryMap();
    ASSERT_TRUE(map != nullptr && map->IsVisible()) << "the menu opened no memory map";
    auto& regions = testsupport::Find<toolkit::ListView>(*map, "lvwRegions");
    int known = -1;
    for (std::size_t row = 0; row < map->map()->size(); ++row) {
        if (map->map()->region(row).start == fixture::kKnownBase) {
            known = static_cast<int>(row);
        }
    }
    ASSERT_GE(known, 0);
    testsupport::Activate(window);

    const std::string held = testsupport::Hex8(fixture::kKnownBase + 0x1000);
    controls.address.SetText(held);
    controls.bytes.SetText("1024");
    MessageAnswerer answerer;
    struct Seen {
        bool map = true, wide = true, picks = true;
    };
    std::optional<Seen> during;
    testsupport::Later(300, [&] {
        during = Seen{testsupport::FindMenuItem(window, "メモリマップ(&M)...").IsEnabled(),
                      testsupport::FindMenuItem(window, "64 ビット アドレス(&W)").IsEnabled(),
                      regions.IsEnabled()};
        testsupport::ClickRow(regions, known, true);
        testsupport::ProcessEvents();
        testsupport::Activate(window);
        testsupport::Click(controls.cancel);
    });
    testsupport::Click(controls.dump);
    EXPECT_FALSE(watchdog.fired()) << "the window answered nothing while the read ran";
    ASSERT_TRUE(during.has_value()) << "the window handled no event while the read ran";
    EXPECT_FALSE(during->map);
    EXPECT_FALSE(during->wide);
    EXPECT_FALSE(during->picks);
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].title, "リードエラー");
    EXPECT_EQ(controls.address.Text(), held);
    EXPECT_EQ(controls.bytes.Text(), "1024");
    EXPECT_EQ(window.state().AddressText, held);
    // And all of it again once the read has ended.
    EXPECT_TRUE(testsupport::FindMenuItem(window, "メモリマップ(&M)...").IsEnabled());
    EXPECT_TRUE(regions.IsEnabled());
}

using HeldReadDeathTest = HeldRead;

// A click on 終了 or the close box while a read runs ends the program at once, whether the read
// would fail later or never return, in the first dump as in a re-dump.
TEST_F(HeldReadDeathTest, EndAndTheCloseBoxEndTheProgramWhileAReadRuns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Way {
        const char* what;
        bool firstDump;
        std::optional<std::chrono::milliseconds> failAfter;
        int clickAfter;  // milliseconds
        bool closeBox;
    };
    const Way ways[] = {
        {"終了 during a re-dump that never returns", false, std::nullopt, 300, false},
        {"the close box during a re-dump that never returns", false, std::nullopt, 300, true},
        {"終了 soon after 再ダンプ, the read failing later", false, 2s, 20, false},
        {"the close box soon after 再ダンプ, the read failing later", false, 2s, 20, true},
        {"終了 during a first dump that never returns", true, std::nullopt, 300, false},
        {"the close box during a first dump that never returns", true, std::nullopt, 300, true},
    };
    for (const Way& way : ways) {
        EXPECT_EXIT(
            {
                const testsupport::Watchdog watchdog(10s, [] {
                    std::fprintf(stderr, "the window answered nothing for 10 s\n");
                    std::_Exit(4);
                });
                const std::uint32_t held =
                    way.firstDump ? fixture::kImageBase : fixture::kKnownBase;
                auto* services = new HoldingServices(held, way.failAfter);  // outlives the end
                const FixedPid source = TargetPid();
                view::frmProcessView window(source, *services);
                const ViewControls controls(window);
                const auto endLater = [&] {
                    testsupport::Later(way.clickAfter, [&] {
                        if (way.firstDump && (!window.IsVisible() || controls.cancel.IsEnabled())) {
                            std::fprintf(stderr, "the first dump's window is %s\n",
                                         window.IsVisible() ? "cancellable" : "not shown");
                            std::exit(5);
                        }
                        // Once the read has failed, its message box would take the click.
                        if (services->Failed()) {
                            std::fprintf(stderr, "the click waited until the read had failed\n");
                            std::exit(7);
                        }
                        if (way.closeBox) {
                            testsupport::CloseBox(window);
                        } else {
                            testsupport::Click(controls.end);
                        }
                    });
                };
                if (way.firstDump) {
                    endLater();
                    window.Show();
                } else {
                    window.Show();
                    testsupport::Activate(window);
                    controls.address.SetText(testsupport::Hex8(held));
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
