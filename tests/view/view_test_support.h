#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "command_button.h"
#include "driver.h"
#include "fixture_process.h"
#include "frm_process_view.h"
#include "hex.h"
#include "kernel.h"
#include "machine_memory.h"
#include "process_operation.h"
#include "rich_text_box.h"
#include "text_box.h"
#include "up_down.h"

namespace testsupport {

// A chosen process: by default the one that holds the ID now.
struct FixedPid final : view::PidSource {
    explicit FixedPid(std::int32_t pid)
        : FixedPid(pid,
                   kernel::SystemServices().ProcessStartTime(static_cast<std::uint32_t>(pid))) {}
    FixedPid(std::int32_t pid, std::optional<std::uint64_t> start) : pid(pid), start(start) {}
    std::int32_t PID() const override { return pid; }
    std::optional<std::uint64_t> PIDStartTime() const override { return start; }
    std::int32_t pid;
    std::optional<std::uint64_t> start;
};

// Runs `action` on a thread of its own unless it is let go of within `timeout`: what ends a
// wait that the window, held where it should not be, would never end.
class Watchdog {
public:
    Watchdog(std::chrono::seconds timeout, std::function<void()> action)
        : thread_([this, timeout, action = std::move(action)] {
              std::unique_lock lock(mutex_);
              if (!letGo_.wait_for(lock, timeout, [this] { return done_; })) {
                  fired_ = true;
                  action();
              }
          }) {}
    ~Watchdog() {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        letGo_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    [[nodiscard]] bool fired() {
        const std::lock_guard lock(mutex_);
        return fired_;
    }

private:
    std::mutex mutex_;
    std::condition_variable letGo_;
    bool done_ = false;
    bool fired_ = false;
    std::thread thread_;
};

// Test suites whose tests share one target process.
class TargetSuite : public testing::Test {
protected:
    static void SetUpTestSuite() { target_ = std::make_unique<FixtureProcess>(); }
    static void TearDownTestSuite() { target_.reset(); }
    static inline std::unique_ptr<FixtureProcess> target_;
};

// Runs `step` from inside the dump's event processing once the hidden listing box holds at
// least `lines` lines, looking every millisecond; the box shows until the read is done. A dump
// that ends first, or a listing that stops growing for some seconds, fails the test instead.
inline void OnceTheListingHolds(const toolkit::RichTextBox& listing, int lines,
                                std::function<void()> step) {
    constexpr int kStalledLooks = 5000;
    auto look = std::make_shared<std::function<void(int, int, bool)>>();
    *look = [&listing, lines, step = std::move(step), look](int looksLeft, int seen, bool wrote) {
        const bool writing = !listing.IsVisible();
        const int held = writing ? listing.LineCount() : 0;
        // However slow the machine, a listing that still grows has not stalled.
        if (held > seen) {
            looksLeft = kStalledLooks;
        }
        if ((wrote && !writing) || looksLeft == 0) {
            ADD_FAILURE() << "the dump ended or stalled before its listing held " << lines
                          << " lines: it holds " << listing.LineCount();
            *look = nullptr;
            return;
        }
        if (writing && held >= lines) {
            step();
            *look = nullptr;
            return;
        }
        Later(1, [look, looksLeft, held, writing = wrote || writing] {
            (*look)(looksLeft - 1, held, writing);
        });
    };
    Later(1, [look] { (*look)(kStalledLooks, 0, false); });
}

// Runs `step` from inside the dump's event processing once its listing is being written, past the
// read however long that took, looking every millisecond. A dump that writes nothing for some
// seconds fails the test instead.
inline void OnceWriting(const toolkit::CommandButton& dump, std::function<void()> step) {
    static constexpr int kLooks = 5000;
    auto look = std::make_shared<std::function<void(int)>>();
    *look = [&dump, step = std::move(step), look](int looksLeft) {
        if (dump.Caption() == "読み込み中です・・・") {
            step();
            *look = nullptr;
            return;
        }
        if (looksLeft == 0) {
            ADD_FAILURE() << "no listing was being written for " << kLooks << " looks";
            *look = nullptr;
            return;
        }
        Later(1, [look, looksLeft] { (*look)(looksLeft - 1); });
    };
    Later(1, [look] { (*look)(kLooks); });
}

// The listing of `hex` from `start`, built line by line, with CR LF between lines.
inline std::string ExpectedListing(std::uint32_t start, const std::string& hex) {
    std::string text;
    for (std::size_t i = 0; 2 * i < hex.size(); ++i) {
        if (i % 16 == 0) {
            text += (i == 0 ? "" : "\r\n") + Hex8(start + static_cast<std::uint32_t>(i)) + "  ";
        }
        text += hex.substr(2 * i, 2) + " ";
    }
    return text;
}

// The bytes of the target's image at 00400000, as hex: its first four, the executable's header,
// are known everywhere, and on Linux all of them; on Windows the image is the program's own.
inline std::string ImageHex(std::int32_t pid, std::int32_t count) {
    std::string hex;
    if (ProcessOperation::ReadMemory(pid, "400000", count, hex) !=
        ProcessOperation::ReadResult::Success) {
        throw std::runtime_error("the target's image cannot be read");
    }
    if (hex.substr(0, 8) != KnownHex(0, 4)) {
        throw std::runtime_error("the target's image does not begin with its header");
    }
    return hex;
}

// The controls of a dump window, found by their names.
struct ViewControls {
    explicit ViewControls(const view::frmProcessView& window)
        : listing(Find<toolkit::RichTextBox>(window, "rtxtProcessDump")),
          address(Find<toolkit::TextBox>(window, "txtAddress")),
          bytes(Find<toolkit::TextBox>(window, "txtBytes")),
          spinner(Find<toolkit::UpDown>(window, "updBytes")),
          dump(Find<toolkit::CommandButton>(window, "cmdDump")),
          cancel(Find<toolkit::CommandButton>(window, "cmdCancel")),
          end(Find<toolkit::CommandButton>(window, "cmdEnd")) {}

    toolkit::RichTextBox& listing;
    toolkit::TextBox& address;
    toolkit::TextBox& bytes;
    toolkit::UpDown& spinner;
    toolkit::CommandButton& dump;
    toolkit::CommandButton& cancel;
    toolkit::CommandButton& end;
};

// A dump window on `pid`, loaded, shown and active; made as if `availableMemory` told what the
// process can still allocate.
inline std::unique_ptr<view::frmProcessView> OpenView(
    const FixedPid& source,
    std::function<std::uint64_t()> availableMemory = machine::AvailableMemory) {
    auto window = std::make_unique<view::frmProcessView>(source, kernel::SystemServices(),
                                                         std::move(availableMemory));
    window->Show();
    Activate(*window);
    return window;
}

[[nodiscard]] inline std::string FocusedName(const toolkit::Window& window) {
    const toolkit::Control* focused = window.FocusedControl();
    return focused != nullptr ? focused->Name() : std::string();
}

}  // namespace testsupport
