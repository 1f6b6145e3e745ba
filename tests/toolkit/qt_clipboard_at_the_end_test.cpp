// What was copied, once the program has ended, on an X server of the test's own (Xvfb): a
// stand-in clipboard manager takes the clipboard over as the session's manager would, and
// still gives it to a paste afterwards.

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "copied_listing.h"
#include "x_client_linux.h"
#include "x_server_main_linux.h"

extern char** environ;

namespace {

using testsupport::Client;
using testsupport::Clock;
using testsupport::kStepBound;
using testsupport::Owned;
using testsupport::PastedText;
using namespace std::chrono_literals;

// Owns CLIPBOARD_MANAGER while it lives. Asked to save the clipboard, it takes every target
// the owner lists in one MULTIPLE conversion, as desktops' managers do, tells the owner it has
// them, and then owns the clipboard itself and gives what it saved to any paste.
class StandInManager {
public:
    enum class Kind { Saving, Silent };

    explicit StandInManager(Kind kind) : kind_(kind) {
        client_.emplace();
        xcb_set_selection_owner(client_->get(), client_->window(),
                                client_->Atom("CLIPBOARD_MANAGER"), XCB_CURRENT_TIME);
        if (client_->Owner("CLIPBOARD_MANAGER") != client_->window()) {
            throw std::runtime_error("the stand-in manager cannot own CLIPBOARD_MANAGER");
        }
        thread_ = std::thread([this] { Serve(); });
    }
    ~StandInManager() {
        stop_ = true;
        thread_.join();
    }
    StandInManager(const StandInManager&) = delete;
    StandInManager& operator=(const StandInManager&) = delete;

    // Whether the owner was asked to hand the clipboard over, and told it was saved.
    [[nodiscard]] bool Saved() const { return saved_; }

private:
    void Serve() {
        const xcb_atom_t clipboard = client_->Atom("CLIPBOARD");
        const xcb_atom_t saveTargets = client_->Atom("SAVE_TARGETS");
        while (!stop_) {
            const Owned<xcb_generic_event_t> event = client_->NextEvent(Clock::now() + 50ms);
            if (!event || (event->response_type & 0x7F) != XCB_SELECTION_REQUEST) {
                continue;
            }
            const auto request =
                *reinterpret_cast<const xcb_selection_request_event_t*>(event.get());
            bool given = false;
            if (request.selection == clipboard && request.owner == client_->window()) {
                given = Give(request);
            } else if (request.target == saveTargets && kind_ == Kind::Saving) {
                given = Save();
                saved_ = given;
                if (given) {
                    xcb_set_selection_owner(client_->get(), client_->window(), clipboard,
                                            XCB_CURRENT_TIME);
                }
            } else {
                continue;  // a silent manager never answers
            }
            Notify(request, given);
        }
    }

    // Takes over every target that the clipboard's owner lists.
    bool Save() {
        const xcb_atom_t clipboard = client_->Atom("CLIPBOARD");
        const xcb_atom_t listed = client_->Atom("STAND_IN_TARGETS");
        if (!client_->Convert(clipboard, client_->Atom("TARGETS"), listed)) {
            return false;
        }
        const std::optional<Client::Property> targets = client_->Take(listed);
        if (!targets) {
            return false;
        }
        std::vector<xcb_atom_t> pairs;
        for (std::size_t at = 0; at + 4 <= targets->value.size(); at += 4) {
            xcb_atom_t target = 0;
            std::memcpy(&target, targets->value.data() + at, 4);
            if (target == client_->Atom("TARGETS") || target == client_->Atom("MULTIPLE") ||
                target == client_->Atom("TIMESTAMP") || target == client_->Atom("SAVE_TARGETS")) {
                continue;
            }
            pairs.push_back(target);
            pairs.push_back(client_->Atom("STAND_IN_" + std::to_string(pairs.size())));
        }
        const xcb_atom_t multiple = client_->Atom("STAND_IN_MULTIPLE");
        xcb_change_property(client_->get(), XCB_PROP_MODE_REPLACE, client_->window(), multiple,
                            client_->Atom("ATOM_PAIR"), 32,
                            static_cast<std::uint32_t>(pairs.size()), pairs.data());
        if (!client_->Convert(clipboard, client_->Atom("MULTIPLE"), multiple)) {
            return false;
        }
        static_cast<void>(client_->Take(multiple));
        for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
            if (std::optional<Client::Property> value = client_->Take(pairs[i + 1])) {
                std::lock_guard lock(mutex_);
                savedTargets_[pairs[i]] = std::move(value->value);
            }
        }
        std::lock_guard lock(mutex_);
        return !savedTargets_.empty();
    }

    // Gives what it saved to a paste, whole.
    bool Give(const xcb_selection_request_event_t& request) {
        std::lock_guard lock(mutex_);
        if (request.target == client_->Atom("TARGETS")) {
            std::vector<xcb_atom_t> targets;
            for (const auto& [target, value] : savedTargets_) {
                targets.push_back(target);
            }
            xcb_change_property(client_->get(), XCB_PROP_MODE_REPLACE, request.requestor,
                                request.property, XCB_ATOM_ATOM, 32,
                                static_cast<std::uint32_t>(targets.size()), targets.data());
            return true;
        }
        const auto saved = savedTargets_.find(request.target);
        if (saved == savedTargets_.end()) {
            return false;
        }
        xcb_change_property(client_->get(), XCB_PROP_MODE_REPLACE, request.requestor,
                            request.property, request.target, 8,
                            static_cast<std::uint32_t>(saved->second.size()), saved->second.data());
        return true;
    }

    void Notify(const xcb_selection_request_event_t& request, bool given) {
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = given ? request.property : xcb_atom_t{XCB_ATOM_NONE};
        xcb_send_event(client_->get(), 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(client_->get());
    }

    const Kind kind_;
    std::optional<Client> client_;
    std::mutex mutex_;
    std::map<xcb_atom_t, std::string> savedTargets_;
    std::atomic<bool> saved_ = false;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

// Runs copy_and_end on a listing of `lines` lines; its exit status, or nothing where it has not
// ended within the bound (it is then killed).
std::optional<int> CopyAndEnd(int lines) {
    const std::string count = std::to_string(lines);
    char* const argv[] = {const_cast<char*>(NOZOKI_COPY_AND_END_PATH),
                          const_cast<char*>(count.c_str()), nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, NOZOKI_COPY_AND_END_PATH, nullptr, nullptr, argv, environ) != 0) {
        throw std::runtime_error("cannot start copy_and_end");
    }
    const Clock::time_point deadline = Clock::now() + 3 * kStepBound;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(10ms);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(ClipboardAtTheEnd, IsKeptByTheClipboardManagerOnceTheProgramHasEnded) {
    const struct {
        const char* what;
        int lines;
    } cases[] = {
        {"a short listing", 4},
        {"a listing of several pieces, each a request of its own", 20000},
    };
    for (const auto& c : cases) {
        const StandInManager manager(StandInManager::Kind::Saving);
        ASSERT_EQ(CopyAndEnd(c.lines), 0) << c.what << ": the program did not end as it should";
        EXPECT_TRUE(manager.Saved()) << c.what;
        EXPECT_EQ(PastedText("CLIPBOARD"), testsupport::CopiedListing(c.lines, "\n")) << c.what;
    }
}

TEST(ClipboardAtTheEnd, IsGoneWithTheProgramWhereNoManagerTakesIt) {
    {
        SCOPED_TRACE("no clipboard manager");
        EXPECT_EQ(CopyAndEnd(4), 0);
        EXPECT_EQ(PastedText("CLIPBOARD"), std::nullopt);
    }
    {
        SCOPED_TRACE("a clipboard manager that never answers");
        const StandInManager manager(StandInManager::Kind::Silent);
        EXPECT_EQ(CopyAndEnd(4), 0);
        EXPECT_FALSE(manager.Saved());
    }
}

}  // namespace

int main(int argc, char** argv) {
    return testsupport::RunOnOwnXServer(argc, argv, [](int&, char**) {
        // An X server starts afresh whenever its last client has gone, and refuses connections
        // meanwhile; one client stays for the whole run.
        const Client keeper;
        return RUN_ALL_TESTS();
    });
}
