#pragma once

// Drives the program's windows as a person would, on whichever toolkit back end is built: real
// input through the window system's queue, and real answers to modal message boxes. Each back
// end has its own driver_<toolkit>.cpp.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "control.h"
#include "list_box.h"
#include "list_view.h"
#include "menu_bar.h"
#include "window.h"

namespace testsupport {

enum class Key {
    Return,
    KeypadEnter,
    Space,
    Backspace,
    Delete,
    Tab,
    Up,
    Down,
    Left,
    Right,
    End,
    Escape,
    F10,
    Alt,  // the Alt key alone
    Letter
};

struct Modifiers {
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool meta = false;
    bool keypad = false;  // the key is the numeric keypad's
};

// One key press and release, as the window system delivers it. For Key::Letter, `text` is the
// character the key types (UTF-8); for the others it is what the window system adds, if any.
struct KeyPress {
    Key key;
    Modifiers held;
    std::string text;
};

// The control of that name in `window`, or nullptr.
[[nodiscard]] inline toolkit::Control* FindControl(const toolkit::Window& window,
                                                   std::string_view name) {
    for (toolkit::Control* control : window.controls()) {
        if (control->Name() == name) {
            return control;
        }
    }
    return nullptr;
}

// The control of that name in `window`, as the kind the caller expects.
template <class T>
T& Find(const toolkit::Window& window, const char* name) {
    auto* control = dynamic_cast<T*>(FindControl(window, name));
    if (control == nullptr) {
        throw std::runtime_error(std::string("no control ") + name);
    }
    return *control;
}

// Makes the window active so that keys reach its focused control, and waits until it is.
void Activate(toolkit::Window& window);

// A left click in the middle of the control, or of one row of a list box.
void Click(toolkit::Control& control);
void ClickRow(toolkit::ListBox& list, int row, bool twice = false);
void ClickRow(toolkit::ListView& list, int row, bool twice = false);
// Clicks queued in the window system's queue, all of them, before the first is handled.
void QueueClicks(toolkit::Control& control, int clicks);
// A click on the up (+1) or down (-1) arrow of an up-down spinner.
void ClickArrow(toolkit::Control& spinner, int direction);

// Key presses to whichever control has the focus; each is handled before the next is sent.
void Press(const KeyPress& key);
void Press(Key key, Modifiers held = {});
// Whether F10 opens the menu bar's first menu, as on the GNOME desktop, rather than light the
// bar as Alt does, as on Windows.
extern const bool kF10OpensTheFirstMenu;

// Key presses one after the other, each handled before the next comes, also by a menu that
// one of them opened, which on Windows runs a loop of its own. A menu still open a few seconds
// after the first key fails the test and is closed.
void PressAll(const std::vector<KeyPress>& keys);
// Types the characters as key presses, one after the other.
void Type(std::string_view characters);
// Text that an input method commits to the focused control, as after a composition.
void Commit(std::string_view text);

// A click on the window's close box.
void CloseBox(toolkit::Window& window);

// Puts text on the clipboard, for a paste, and takes what a copy put there.
void SetClipboard(std::string_view text);
[[nodiscard]] std::string ClipboardText();
// A copy of `text`, whose lines end in CR LF, as the clipboard holds it: its lines ended by LF
// on X, as other programs there end them; as it is on Windows.
[[nodiscard]] std::string AsCopied(std::string_view text);

// Lets every queued event run.
void ProcessEvents();
// Runs `step` once the event loop next runs, or after `milliseconds`: inside a dump's event
// processing, or inside a modal loop.
void Later(int milliseconds, std::function<void()> step);
// Runs the program's event loop until Quit() is called or the loop ends by itself; returns its
// exit status.
int RunEventLoop();
void Quit(int status);

// The item of the window's menu bar whose caption is `caption`, & and all.
[[nodiscard]] inline toolkit::MenuItem& FindMenuItem(const toolkit::Window& window,
                                                     std::string_view caption) {
    if (window.menuBar() != nullptr) {
        for (const auto& item : window.menuBar()->items()) {
            if (item->Caption() == caption) {
                return *item;
            }
        }
    }
    throw std::runtime_error("no menu item " + std::string(caption));
}

// The top-level windows of the program that are on screen now.
[[nodiscard]] std::vector<toolkit::Window*> ShownWindows();
// Every toolkit window that exists, shown or not.
[[nodiscard]] std::vector<toolkit::Window*> AllWindows();

// What the window system shows of a control or window, for checks of layout and looks.
struct PixelRect {
    int left;
    int top;
    int width;
    int height;
    bool operator==(const PixelRect&) const = default;
};
[[nodiscard]] PixelRect PlaceOf(const toolkit::Control& control);  // in the client area
[[nodiscard]] PixelRect ClientAreaOf(const toolkit::Window& window);
// Where a window, frame and all, and a control stand on the screen, and the part of the
// screen that windows may take, beside the task bar and the like, where the window is.
[[nodiscard]] PixelRect ScreenPlaceOf(const toolkit::Window& window);
[[nodiscard]] PixelRect ScreenPlaceOf(const toolkit::Control& control);
[[nodiscard]] PixelRect WorkAreaOf(const toolkit::Window& window);
// Moves the window's frame there, as a drag of its caption would.
void MoveWindowTo(toolkit::Window& window, int left, int top);

// Whether the listing box shows its horizontal scroll bar, and whether a single-line text box
// or a label has room for the whole of its text.
[[nodiscard]] bool HorizontalBarShown(const toolkit::Control& box);
[[nodiscard]] bool TextShownWhole(const toolkit::Control& box);

// What the window shows where the control stands, siblings over it and all, once everything
// due to be painted is: one 0xRRGGBB a pixel, row by row. With `repainted`, after the whole
// window has painted itself anew, as when it is uncovered.
struct ShownImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    bool operator==(const ShownImage&) const = default;
};
[[nodiscard]] ShownImage ShownPixels(const toolkit::Control& control, bool repainted = false);

struct FontSeen {
    std::string face;  // the face actually used, after any stand-in
    double points;
    bool fixedPitch;  // the hex digits, '+' and the space all have one width
};
[[nodiscard]] FontSeen FontOf(const toolkit::Control& control);

// Whether the pointer over the control (its text area, for a text box) is the hourglass.
[[nodiscard]] bool BusyPointerOver(const toolkit::Control& control);
// Whether the window has been given the hourglass, over it and all its controls.
[[nodiscard]] bool BusyPointerSet(const toolkit::Window& window);

struct SeenMessage {
    std::string text;
    std::string title;
    bool warningIcon;
    bool okOnly;
    bool ownerShown;  // whether the window that owns the box was on screen
};

// Answers every modal message box that comes up while it lives, with a click on its OK
// button, and keeps what each one showed.
class MessageAnswerer {
public:
    MessageAnswerer();
    ~MessageAnswerer();
    MessageAnswerer(const MessageAnswerer&) = delete;
    MessageAnswerer& operator=(const MessageAnswerer&) = delete;

    std::vector<SeenMessage> seen;

private:
    struct Native;
    std::unique_ptr<Native> native_;
};

// Kept by a test program's main for the whole run: a modal message box that comes up while no
// MessageAnswerer lives fails the running test, naming the box, and is closed at once, so that
// the test goes on to its end instead of waiting for an answer that never comes.
class UnansweredMessageGuard {
public:
    UnansweredMessageGuard();
    ~UnansweredMessageGuard();
    UnansweredMessageGuard(const UnansweredMessageGuard&) = delete;
    UnansweredMessageGuard& operator=(const UnansweredMessageGuard&) = delete;

private:
    struct Native;
    std::unique_ptr<Native> native_;
};

}  // namespace testsupport
