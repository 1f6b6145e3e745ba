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
#include "x_server_linux.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// However slow the machine, a step of the exchange that takes this long has failed.
constexpr auto kStepBound = 10s;

struct Free {
    void operator()(void* block) const { std::free(block); }
};
template <class T>
using Owned = std::unique_ptr<T, Free>;

// One X client: a connection of its own and an unmapped window that sees its property changes.
class Client {
public:
    Client() : c_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(c_) != 0) {
            throw std::runtime_error("cannot connect to the test's X server");
        }
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
        xcb_flush(c_);
    }
    ~Client() { xcb_disconnect(c_); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    [[nodiscard]] xcb_connection_t* get() const { return c_; }
    [[nodiscard]] xcb_window_t window() const { return window_; }

    [[nodiscard]] xcb_atom_t Atom(const std::string& name) const {
        const Owned<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
            nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    [[nodiscard]] xcb_window_t Owner(const std::string& selection) const {
        const Owned<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
            c_, xcb_get_selection_owner(c_, Atom(selection)), nullptr));
        return reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
    }

    // The next event, or nullptr once `deadline` has passed.
    [[nodiscard]] Owned<xcb_generic_event_t> NextEvent(Clock::time_point deadline) const {
        xcb_flush(c_);
        for (;;) {
            if (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
                return Owned<xcb_generic_event_t>(event);
            }
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0 || xcb_connection_has_error(c_) != 0) {
                return nullptr;
            }
            pollfd readable{xcb_get_file_descriptor(c_), POLLIN, 0};
            static_cast<void>(::poll(&readable, 1, static_cast<int>(left)));
        }
    }

    // Waits for an event of that type that `wanted` takes, and drops the others.
    template <class Event>
    [[nodiscard]] std::optional<Event> WaitFor(
        int type, const std::function<bool(const Event&)>& wanted) const {
        const Clock::time_point deadline = Clock::now() + kStepBound;
        while (const Owned<xcb_generic_event_t> event = NextEvent(deadline)) {
            if ((event->response_type & 0x7F) == type) {
                const auto& seen = *reinterpret_cast<const Event*>(event.get());
                if (wanted(seen)) {
                    return seen;
                }
            }
        }
        return std::nullopt;
    }

    // Asks the selection's owner for `target` into `property` of this client's window; whether
    // it gave it.
    [[nodiscard]] bool Convert(xcb_atom_t selection, xcb_atom_t target, xcb_atom_t property) const {
        xcb_convert_selection(c_, window_, selection, target, property, XCB_CURRENT_TIME);
        const auto notify = WaitFor<xcb_selection_notify_event_t>(
            XCB_SELECTION_NOTIFY, [this, selection](const xcb_selection_notify_event_t& seen) {
                return seen.requestor == window_ && seen.selection == selection;
            });
        return notify && notify->property != XCB_ATOM_NONE;
    }

    struct Property {
        xcb_atom_t type;
        std::string value;
    };

    // Takes the property off this client's window, however many pieces it comes in (INCR).
    [[nodiscard]] std::optional<Property> Take(xcb_atom_t property) const {
        std::optional<Property> taken = Read(property);
        if (!taken || taken->type != Atom("INCR")) {
            return taken;
        }
        Property whole{XCB_ATOM_NONE, {}};
        for (;;) {
            const auto written = WaitFor<xcb_property_notify_event_t>(
                XCB_PROPERTY_NOTIFY, [this, property](const xcb_property_notify_event_t& seen) {
                    return seen.window == window_ && seen.atom == property &&
                           seen.state == XCB_PROPERTY_NEW_VALUE;
                });
            std::optional<Property> piece = written ? Read(property) : std::nullopt;
            if (!piece) {
                return std::nullopt;
            }
            if (piece->value.empty()) {
                return whole;
            }
            whole.type = piece->type;
            whole.value += piece->value;
        }
    }

private:
    [[nodiscard]] std::optional<Property> Read(xcb_atom_t property) const {
        const Owned<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c_,
                                   xcb_get_property(c_, 1, window_, property,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
                                   nullptr));
        if (!reply || reply->type == XCB_ATOM_NONE) {
            return std::nullopt;
        }
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
        return Property{reply->type,
                        std::string(bytes, static_cast<std::size_t>(
                                               xcb_get_property_value_length(reply.get())))};
    }

    xcb_connection_t* c_;
    xcb_window_t window_;
};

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

// What a paste of the clipboard's UTF-8 text gets now; nothing where nobody gives it.
std::optional<std::string> PastedText() {
    const Client paste;
    const xcb_atom_t property = paste.Atom("PASTED");
    if (!paste.Convert(paste.Atom("CLIPBOARD"), paste.Atom("UTF8_STRING"), property)) {
        return std::nullopt;
    }
    std::optional<Client::Property> taken = paste.Take(property);
    return taken ? std::optional(taken->value) : std::nullopt;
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
        EXPECT_EQ(PastedText(), testsupport::CopiedListing(c.lines)) << c.what;
    }
}

TEST(ClipboardAtTheEnd, IsGoneWithTheProgramWhereNoManagerTakesIt) {
    {
        SCOPED_TRACE("no clipboard manager");
        EXPECT_EQ(CopyAndEnd(4), 0);
        EXPECT_EQ(PastedText(), std::nullopt);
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
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    const testsupport::XServer server;
    if (!testsupport::ShowQtOn(server)) {
        return 1;
    }
    // An X server starts afresh whenever its last client has gone, and refuses connections
    // meanwhile; one client stays for the whole run.
    const Client keeper;
    return RUN_ALL_TESTS();
}
