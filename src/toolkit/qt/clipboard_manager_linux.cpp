// The hand-over of the clipboard to an X clipboard manager: the program asks the manager to
// save the clipboard (SAVE_TARGETS), and serves the manager's conversions itself, on a
// connection of its own, since Qt's event loop no longer runs once the program is ending.

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "qt/clipboard_manager.h"

namespace toolkit::qt {

namespace {

using Clock = std::chrono::steady_clock;

// As long as Qt waits for a clipboard manager when a program ends through its own shutdown.
constexpr auto kPatience = std::chrono::seconds(5);
// A longer text goes in pieces of this size, each in a request of its own (the INCR protocol).
constexpr qsizetype kPiece = 256 * 1024;

struct Free {
    void operator()(void* block) const { std::free(block); }
};
template <class T>
using Owned = std::unique_ptr<T, Free>;

class Connection {
public:
    Connection() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~Connection() { xcb_disconnect(connection_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    [[nodiscard]] xcb_connection_t* get() const { return connection_; }
    [[nodiscard]] bool Failed() const { return xcb_connection_has_error(connection_) != 0; }

    // The next event, or nullptr once `deadline` has passed or the connection has failed.
    [[nodiscard]] Owned<xcb_generic_event_t> NextEvent(Clock::time_point deadline) const {
        for (;;) {
            if (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                return Owned<xcb_generic_event_t>(event);
            }
            if (Failed()) {
                return nullptr;
            }
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                return nullptr;
            }
            pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
            if (::poll(&readable, 1, static_cast<int>(left)) < 0 && errno != EINTR) {
                return nullptr;
            }
        }
    }

private:
    xcb_connection_t* connection_;
};

enum Atom {
    kClipboard,
    kManager,
    kSaveTargets,
    kTargets,
    kMultiple,
    kTimestamp,
    kIncr,
    kAtomPair,
    kUtf8String,
    kUtf8Text,
    kSaved,
    kAtomCount,
};

using Atoms = std::array<xcb_atom_t, kAtomCount>;

[[nodiscard]] Atoms Intern(xcb_connection_t* connection) {
    static constexpr std::string_view kNames[kAtomCount] = {
        "CLIPBOARD",
        "CLIPBOARD_MANAGER",
        "SAVE_TARGETS",
        "TARGETS",
        "MULTIPLE",
        "TIMESTAMP",
        "INCR",
        "ATOM_PAIR",
        "UTF8_STRING",
        "text/plain;charset=utf-8",
        "NOZOKI_CLIPBOARD_SAVED",
    };
    std::array<xcb_intern_atom_cookie_t, kAtomCount> cookies{};
    for (int i = 0; i < kAtomCount; ++i) {
        cookies[i] = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(kNames[i].size()),
                                     kNames[i].data());
    }
    Atoms atoms{};
    for (int i = 0; i < kAtomCount; ++i) {
        const Owned<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection, cookies[i], nullptr));
        atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    return atoms;
}

[[nodiscard]] xcb_window_t SelectionOwner(xcb_connection_t* connection, xcb_atom_t selection) {
    const Owned<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, selection), nullptr));
    return reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
}

// Serves the clipboard's text from a window of this connection's own until the manager says
// it has saved it.
class HandOver {
public:
    HandOver(const Connection& connection, const Atoms& atoms, QByteArray text)
        : connection_(connection), c_(connection.get()), atoms_(atoms), text_(std::move(text)) {}

    void Run() {
        const Clock::time_point deadline = Clock::now() + kPatience;
        if (!Own(deadline)) {
            return;
        }
        // With no list of targets in the property, the manager saves every one.
        xcb_delete_property(c_, window_, atoms_[kSaved]);
        xcb_convert_selection(c_, window_, atoms_[kManager], atoms_[kSaveTargets], atoms_[kSaved],
                              time_);
        for (;;) {
            xcb_flush(c_);
            const Owned<xcb_generic_event_t> event = connection_.NextEvent(deadline);
            if (!event) {
                return;
            }
            switch (event->response_type & 0x7F) {
                case XCB_SELECTION_REQUEST:
                    Serve(*reinterpret_cast<const xcb_selection_request_event_t*>(event.get()));
                    break;
                case XCB_PROPERTY_NOTIFY:
                    Continue(*reinterpret_cast<const xcb_property_notify_event_t*>(event.get()));
                    break;
                case XCB_SELECTION_NOTIFY: {
                    const auto& notify =
                        *reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
                    if (notify.requestor == window_ && notify.selection == atoms_[kManager]) {
                        return;
                    }
                    break;
                }
                default:
                    break;
            }
        }
    }

private:
    // A window that owns the clipboard, and the server's time of that.
    bool Own(Clock::time_point deadline) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        if (screen == nullptr) {
            return false;
        }
        window_ = xcb_generate_id(c_);
        const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                          &events);
        // Changing a property of one's own window is how an X client learns the server's time.
        xcb_change_property(c_, XCB_PROP_MODE_APPEND, window_, atoms_[kSaved], XCB_ATOM_STRING, 8,
                            0, nullptr);
        xcb_flush(c_);
        while (time_ == XCB_CURRENT_TIME) {
            const Owned<xcb_generic_event_t> event = connection_.NextEvent(deadline);
            if (!event) {
                return false;
            }
            if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
                time_ = reinterpret_cast<const xcb_property_notify_event_t*>(event.get())->time;
            }
        }
        xcb_set_selection_owner(c_, window_, atoms_[kClipboard], time_);
        return SelectionOwner(c_, atoms_[kClipboard]) == window_;
    }

    void Serve(const xcb_selection_request_event_t& request) {
        // A requestor of the oldest kind names no property: the target is the property.
        const xcb_atom_t property =
            request.property != XCB_ATOM_NONE ? request.property : request.target;
        bool converted = false;
        if (request.owner == window_ && request.selection == atoms_[kClipboard]) {
            converted = request.target == atoms_[kMultiple]
                            ? ConvertEach(request.requestor, property)
                            : Convert(request.requestor, request.target, property);
        }
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = converted ? property : xcb_atom_t{XCB_ATOM_NONE};
        xcb_send_event(c_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
    }

    // Writes the text as `target` into the requestor's property; false for a target it is not.
    bool Convert(xcb_window_t requestor, xcb_atom_t target, xcb_atom_t property) {
        if (target == atoms_[kTargets]) {
            const xcb_atom_t targets[] = {atoms_[kTargets], atoms_[kMultiple], atoms_[kTimestamp],
                                          atoms_[kUtf8String], atoms_[kUtf8Text]};
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_ATOM, 32,
                                std::size(targets), targets);
        } else if (target == atoms_[kTimestamp]) {
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, XCB_ATOM_INTEGER,
                                32, 1, &time_);
        } else if (target == atoms_[kUtf8String] || target == atoms_[kUtf8Text]) {
            if (text_.size() <= kPiece) {
                Write(requestor, property, target, QByteArrayView(text_));
            } else {
                // The requestor deletes the property each time it has read what it holds.
                const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(c_, requestor, XCB_CW_EVENT_MASK, &events);
                const auto size = static_cast<std::uint32_t>(text_.size());
                xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, atoms_[kIncr],
                                    32, 1, &size);
                transfers_.push_back({requestor, property, target, 0});
            }
        } else {
            return false;
        }
        return true;
    }

    // MULTIPLE: the property lists pairs of a target and a property; a target that cannot be
    // converted is replaced by None.
    bool ConvertEach(xcb_window_t requestor, xcb_atom_t property) {
        const Owned<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(c_,
                                   xcb_get_property(c_, 0, requestor, property,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, UINT32_MAX / 4),
                                   nullptr));
        if (!reply || reply->format != 32) {
            return false;
        }
        const auto* listed = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        std::vector<xcb_atom_t> pairs(listed,
                                      listed + xcb_get_property_value_length(reply.get()) / 4);
        pairs.resize(pairs.size() / 2 * 2);
        for (std::size_t i = 0; i < pairs.size(); i += 2) {
            if (!Convert(requestor, pairs[i], pairs[i + 1])) {
                pairs[i] = XCB_ATOM_NONE;
            }
        }
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, atoms_[kAtomPair], 32,
                            static_cast<std::uint32_t>(pairs.size()), pairs.data());
        return true;
    }

    // The next piece of a long text, once the requestor has read the last one; an empty piece
    // ends it.
    void Continue(const xcb_property_notify_event_t& event) {
        if (event.state != XCB_PROPERTY_DELETE) {
            return;
        }
        const auto transfer =
            std::find_if(transfers_.begin(), transfers_.end(), [&event](const Transfer& transfer) {
                return transfer.requestor == event.window && transfer.property == event.atom;
            });
        if (transfer == transfers_.end()) {
            return;
        }
        const QByteArrayView piece = QByteArrayView(text_).sliced(
            transfer->sent, std::min(kPiece, text_.size() - transfer->sent));
        Write(transfer->requestor, transfer->property, transfer->type, piece);
        transfer->sent += piece.size();
        if (piece.empty()) {
            transfers_.erase(transfer);
        }
    }

    void Write(xcb_window_t requestor, xcb_atom_t property, xcb_atom_t type, QByteArrayView bytes) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, requestor, property, type, 8,
                            static_cast<std::uint32_t>(bytes.size()), bytes.data());
    }

    struct Transfer {
        xcb_window_t requestor;
        xcb_atom_t property;
        xcb_atom_t type;
        qsizetype sent;
    };

    const Connection& connection_;
    xcb_connection_t* c_;
    const Atoms& atoms_;
    const QByteArray text_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    xcb_timestamp_t time_ = XCB_CURRENT_TIME;
    std::vector<Transfer> transfers_;
};

}  // namespace

void HandOverToClipboardManager(const std::function<QByteArray()>& text) {
    const Connection connection;
    if (connection.Failed()) {
        return;
    }
    const Atoms atoms = Intern(connection.get());
    if (SelectionOwner(connection.get(), atoms[kManager]) == XCB_WINDOW_NONE) {
        return;
    }
    HandOver(connection, atoms, text()).Run();
}

}  // namespace toolkit::qt
