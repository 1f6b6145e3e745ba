#pragma once

// Another X client, as the tests see the X selections: a connection of its own that asks the
// selections' owners for their text as any program pasting would.

#include <poll.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace testsupport {

using Clock = std::chrono::steady_clock;

// However slow the machine, a step of the exchange that takes this long has failed.
constexpr auto kStepBound = std::chrono::seconds(10);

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

// What a paste of that selection's ("CLIPBOARD", "PRIMARY") UTF-8 text gets now; nothing where
// nobody gives it.
[[nodiscard]] inline std::optional<std::string> PastedText(const std::string& selection) {
    const Client paste;
    const xcb_atom_t property = paste.Atom("PASTED");
    if (!paste.Convert(paste.Atom(selection), paste.Atom("UTF8_STRING"), property)) {
        return std::nullopt;
    }
    std::optional<Client::Property> taken = paste.Take(property);
    return taken ? std::optional(taken->value) : std::nullopt;
}

}  // namespace testsupport
