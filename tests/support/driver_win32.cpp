// The test driver on the Win32 back end: mouse and key messages posted to the controls as the
// window system would deliver them, handled by the program's own message loop, and modal
// message boxes found among the thread's dialogs and answered with a click on OK.

#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "driver.h"
#include "driver_win32.h"
#include "program.h"
#include "win32/native.h"

namespace testsupport {

// Drives a Win32 program from inside its own thread: clicks and keys are posted as window
// messages, then taken from the queue and handed to toolkit::win32::Deliver(), so the program's
// handlers run before the call returns. Clicks and keys dispatch just their own range of messages,
// while ProcessEvents() drains the whole queue by way of Helper, whose hidden window also runs
// delayed steps. Held modifiers live in the thread's key state, which has to be set before the
// messages are handled and cleared afterwards. Message boxes are found by a timer of the
// UnansweredMessageGuard, which passes each one to the newest living MessageAnswerer or fails the
// test.
const bool kF10OpensTheFirstMenu = false;

namespace {

// A window that only takes messages, of a class of its own, handing them to `self` through
// `proc`.
[[nodiscard]] HWND MessageOnlyWindow(const wchar_t* className, WNDPROC proc, void* self) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = proc;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className;
    // The result is ignored because registering a name for the second time fails and leaves the
    // first class in place, which is the one wanted. Messages sent during creation arrive before
    // GWLP_USERDATA is set, so a window procedure used here has to cope with a null `self`.
    static_cast<void>(::RegisterClassExW(&windowClass));
    const HWND hwnd = ::CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        windowClass.hInstance, nullptr);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    return hwnd;
}

using toolkit::win32::HwndOf;

// Private messages of the helper window: kSentinel carries a Drain() mark in wParam, kLater the id
// of a step.
constexpr UINT kSentinel = WM_APP + 100;
constexpr UINT kLater = WM_APP + 101;
constexpr UINT_PTR kAnswerTimer = 1;
constexpr UINT kAnswerPollMilliseconds = 20;

// What the driver keeps between calls: a message-only window that marks how far the queue has
// been handled and runs the steps given to Later().
class Helper {
public:
    static Helper& Instance() {
        // Made at first use, and its window belongs to the thread that made that call. Messages
        // are retrieved per thread, so the driver has to be used from that one thread.
        static Helper helper;
        return helper;
    }
    [[nodiscard]] HWND hwnd() const { return hwnd_; }

    // Handles every message posted before this call, nested handlers and all.
    void Drain() {
        // Marks rise by one with every call, which makes nesting work. If a handler inside Drain()
        // number 5 calls Drain() again, the inner call posts 6 and handles both marks; the outer
        // one then finds handled_ at 6 and stops.
        const unsigned mark = ++posted_;
        static_cast<void>(::PostMessageW(hwnd_, kSentinel, mark, 0));
        MSG message{};
        while (handled_ < mark) {
            // This can block, but not for good: the mark posted above is still in the queue as
            // long as handled_ is below it.
            const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
            if (got <= 0) {
                // The program's loop is the one to end on it.
                ::PostQuitMessage(static_cast<int>(message.wParam));
                return;
            }
            toolkit::win32::Deliver(message);
        }
        // Painting and timers that are due come after what was posted.
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // Unlike GetMessageW(), PeekMessageW() doesn't signal WM_QUIT by its result, so it has
            // to be recognised here and put back.
            if (message.message == WM_QUIT) {
                ::PostQuitMessage(static_cast<int>(message.wParam));
                return;
            }
            toolkit::win32::Deliver(message);
        }
    }

    void Later(int milliseconds, std::function<void()> step) {
        const UINT_PTR id = ++nextStep_;
        // Stored before anything is posted or timed, so the step is there whenever its message
        // arrives.
        steps_.emplace(id, std::move(step));
        if (milliseconds <= 0) {
            // A step with no delay goes through the message queue, so a Drain() called afterwards
            // is sure to run it. A timed step runs in Drain() only if it is already due.
            static_cast<void>(::PostMessageW(hwnd_, kLater, id, 0));
        } else {
            static_cast<void>(::SetTimer(hwnd_, id, static_cast<UINT>(milliseconds), nullptr));
        }
    }

    // Set by Quit() and read by RunEventLoop(), which also resets it.
    bool quitRequested = false;
    int quitStatus = 0;

private:
    Helper() : hwnd_(MessageOnlyWindow(L"NozokiTestDriver", Proc, this)) {}

    void RunStep(UINT_PTR id) {
        const auto found = steps_.find(id);
        // An id whose step has already run is passed over.
        if (found == steps_.end()) {
            return;
        }
        // Taken out of the map before it runs, because a step may call Later() or handle messages
        // that run other steps, and both change steps_.
        const std::function<void()> step = std::move(found->second);
        steps_.erase(found);
        step();
    }

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* helper = reinterpret_cast<Helper*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (helper != nullptr) {
            switch (message) {
                case kSentinel:
                    // A nested Drain() can have raised the count already, so it never goes down.
                    helper->handled_ = std::max(helper->handled_, static_cast<unsigned>(wParam));
                    return 0;
                case kLater:
                    helper->RunStep(wParam);
                    return 0;
                case WM_TIMER:
                    // A Windows timer repeats until it is killed, and a step is to run once. It is
                    // killed before the step, which may run a modal loop that would let the timer
                    // fire again.
                    static_cast<void>(::KillTimer(hwnd, wParam));
                    helper->RunStep(wParam);
                    return 0;
                default:
                    break;
            }
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }

    HWND hwnd_ = nullptr;
    unsigned posted_ = 0;
    unsigned handled_ = 0;
    UINT_PTR nextStep_ = 0;
    // The steps still waiting, by the id that is both the kLater parameter and the timer id.
    std::map<UINT_PTR, std::function<void()>> steps_;
};

// Handles the input messages just posted, and what the keyboard layout makes of them, as the
// window system hands them over; whatever else is queued waits for the event loop, as it would
// for a click or a key press that is delivered at once.
void DeliverInput(UINT first, UINT last) {
    MSG message{};
    // Characters made from a key press are posted within the key range too, so a loop over
    // WM_KEYFIRST to WM_KEYLAST picks them up in the same call.
    while (::PeekMessageW(&message, nullptr, first, last, PM_REMOVE)) {
        toolkit::win32::Deliver(message);
    }
}

[[nodiscard]] HWND RootOf(HWND hwnd) {
    // GA_ROOT follows parents and not owners: for a control in a dialog this is the dialog, not
    // the window that owns it.
    return ::GetAncestor(hwnd, GA_ROOT);
}

// Where a click at `point` (client coordinates of `hwnd`) lands: a disabled or hidden control
// lets it through to its window, and a window that a modal box disables takes none.
[[nodiscard]] HWND HitTarget(HWND hwnd, POINT& point) {
    // `point` is changed in place: it comes in relative to `hwnd` and leaves relative to the
    // window returned. On a null result its value is of no use to the caller.
    const HWND root = RootOf(hwnd);
    if (!::IsWindowEnabled(root)) {
        return nullptr;
    }
    static_cast<void>(::MapWindowPoints(hwnd, root, &point, 1));
    // Gives the root itself where no child accepts the point, and null where the point lies
    // outside the root.
    const HWND target = ::ChildWindowFromPointEx(
        root, point, CWP_SKIPDISABLED | CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
    if (target != nullptr) {
        static_cast<void>(::MapWindowPoints(root, target, &point, 1));
    }
    return target;
}

void MakeActive(HWND root) {
    // Activating the window that is already active is skipped, so that a click there sends it no
    // further activation.
    if (::GetActiveWindow() != root) {
        static_cast<void>(::SetActiveWindow(root));
    }
}

void PostClick(HWND hwnd, POINT point, bool twice) {
    const HWND target = HitTarget(hwnd, point);
    // A click that nothing can take is dropped without an error, as it would be for a user.
    if (target == nullptr) {
        return;
    }
    MakeActive(RootOf(target));
    // Two 16-bit halves, x in the low one: (30, 12) is packed as 0x000C001E.
    const LPARAM at = MAKELPARAM(point.x, point.y);
    static_cast<void>(::PostMessageW(target, WM_MOUSEMOVE, 0, at));
    static_cast<void>(::PostMessageW(target, WM_LBUTTONDOWN, MK_LBUTTON, at));
    static_cast<void>(::PostMessageW(target, WM_LBUTTONUP, 0, at));
    // Windows turns the second press of a double-click into WM_LBUTTONDBLCLK, so the sequence is
    // down, up, double-click, up. Both releases are needed, or the control would take the button
    // as still held.
    if (twice) {
        static_cast<void>(::PostMessageW(target, WM_LBUTTONDBLCLK, MK_LBUTTON, at));
        static_cast<void>(::PostMessageW(target, WM_LBUTTONUP, 0, at));
    }
    DeliverInput(WM_MOUSEFIRST, WM_MOUSELAST);
}

[[nodiscard]] POINT Centre(const RECT& rect) {
    // Whole pixels: a span from 0 to 101 has its centre at 50.
    return POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

[[nodiscard]] POINT ClientCentre(HWND hwnd) {
    RECT client{};
    static_cast<void>(::GetClientRect(hwnd, &client));
    return Centre(client);
}

// `extended` becomes bit 24 of a key message's lParam. It tells apart keys that share a code, such
// as Return and the keypad's Enter, or the arrow keys and the keypad's arrows.
struct VirtualKey {
    UINT code;
    bool extended;
};

[[nodiscard]] VirtualKey KeyOf(Key key) {
    switch (key) {
        case Key::Return:
            return {VK_RETURN, false};
        case Key::KeypadEnter:
            return {VK_RETURN, true};
        case Key::Space:
            return {VK_SPACE, false};
        case Key::Backspace:
            return {VK_BACK, false};
        case Key::Delete:
            return {VK_DELETE, true};
        case Key::Tab:
            return {VK_TAB, false};
        case Key::Up:
            return {VK_UP, true};
        case Key::Down:
            return {VK_DOWN, true};
        case Key::Left:
            return {VK_LEFT, true};
        case Key::Right:
            return {VK_RIGHT, true};
        case Key::End:
            return {VK_END, true};
        case Key::Escape:
            return {VK_ESCAPE, false};
        case Key::F10:
            return {VK_F10, false};
        case Key::Alt:
            return {VK_MENU, false};
        // A letter has no fixed code: 0 tells PostKeyMessages() to look for the key by the text of
        // the press.
        case Key::Letter:
            break;
    }
    return {0, false};
}

void Hold(BYTE (&state)[256], std::initializer_list<int> keys, bool down) {
    for (const int key : keys) {
        // The high bit of an entry means that the key is down.
        state[key] = down ? 0x80 : 0;
    }
}

// The keypad's key for `character`, or 0.
[[nodiscard]] UINT KeypadKey(wchar_t character) {
    if (character >= L'0' && character <= L'9') {
        // The ten digit keys have consecutive codes, so '7' gives VK_NUMPAD0 + 7.
        return VK_NUMPAD0 + (character - L'0');
    }
    static const std::map<wchar_t, UINT> kKeys = {
        {L'.', VK_DECIMAL},  {L'-', VK_SUBTRACT}, {L'+', VK_ADD},
        {L'*', VK_MULTIPLY}, {L'/', VK_DIVIDE},
    };
    const auto found = kKeys.find(character);
    // With 0 the caller sends the character as VK_PACKET, as the keypad has no key for it.
    return found != kKeys.end() ? found->second : 0;
}

// The key state of `held`, as GetKeyState() reads it while the key is handled.
void SetHeld(const Modifiers& held, UINT key) {
    // Starts from all keys up and replaces the whole state, so SetHeld(Modifiers{}, 0) releases
    // everything. It touches this thread's state alone, not the real keyboard.
    BYTE state[256] = {};
    // Both the general and the left-hand code are set, as code that handles the key may ask for
    // either.
    Hold(state, {VK_SHIFT, VK_LSHIFT}, held.shift);
    Hold(state, {VK_CONTROL, VK_LCONTROL}, held.ctrl);
    Hold(state, {VK_MENU, VK_LMENU}, held.alt);
    Hold(state, {VK_LWIN}, held.meta);
    if (key != 0 && key != VK_PACKET) {
        state[key] = 0x80;
    }
    static_cast<void>(::SetKeyboardState(state));
}

// The characters that the keyboard layout makes of `key` with what `held` holds.
[[nodiscard]] std::wstring Translated(UINT key, UINT scan) {
    BYTE state[256] = {};
    // Reads the state that SetHeld() put in place, so that call has to come first.
    static_cast<void>(::GetKeyboardState(state));
    wchar_t typed[8] = {};
    const int count = ::ToUnicode(key, scan, state, typed, 8, 0);
    // ToUnicode() gives 0 for no character and a negative number for a dead key; both come out as
    // empty text, which matches no typed character.
    return count > 0 ? std::wstring(typed, static_cast<std::size_t>(count)) : std::wstring();
}

// Posts the key's down and up messages to the focused control. The message loop's
// TranslateMessage makes the character from them, as for a key on the keyboard; a character
// that this keyboard layout has on no key comes as VK_PACKET, as typed by an input tool.
void PostKeyMessages(UINT key, bool extended, Modifiers held, const std::wstring& text) {
    held.alt = held.alt || key == VK_MENU;
    // A window in which no control has the focus still gets its keys, by being the active window.
    const HWND focus = ::GetFocus() != nullptr ? ::GetFocus() : ::GetActiveWindow();
    if (focus == nullptr) {
        throw std::runtime_error("no window has the keyboard focus");
    }
    // The modifiers for the layout's sake. Shift may be added here to reach a character, while
    // `held` keeps what the caller asked for.
    Modifiers translation = held;
    UINT code = key;
    std::wstring typed = text;
    // Looks for a key only if none was named and the text is a single UTF-16 unit.
    if (code == 0 && text.size() == 1) {
        const wchar_t character = text.front();
        const wchar_t letter =
            character >= L'A' && character <= L'Z' ? character + (L'a' - L'A') : character;
        if (held.keypad) {
            code = KeypadKey(character);
            // Of the keypad keys found by character, the one for '/' is the extended one.
            extended = code == VK_DIVIDE;
        } else if (held.ctrl && !held.alt && letter >= L'a' && letter <= L'z') {
            // Ctrl+A to Ctrl+Z type control characters, whichever way the key is named.
            code = 'A' + (letter - L'a');
            typed = std::wstring(1, static_cast<wchar_t>(letter - L'a' + 1));
        } else if (held.ctrl && !held.alt && character >= 1 && character <= 26) {
            // The text is the control character already: 3 gives 'A' + 3 - 1 = 'C'.
            code = 'A' + character - 1;
        } else if (const SHORT scanned = ::VkKeyScanW(character); scanned != -1) {
            // The low byte is the key, and bit 0 of the high byte says that Shift is needed. On a
            // US layout '!' gives 0x0131: the key '1' with Shift. The bits for Ctrl and Alt are
            // not taken over, so a character that needs them fails the comparison below and goes
            // as VK_PACKET.
            code = LOBYTE(scanned);
            translation.shift = translation.shift || (HIBYTE(scanned) & 1) != 0;
        }
    }
    UINT scan = code != 0 ? ::MapVirtualKeyW(code, MAPVK_VK_TO_VSC) : 0;
    // Has to come before Translated(), which reads this state, and it stays in place while the
    // messages are handled.
    SetHeld(translation, code);
    // A Ctrl chord on a key of the layout types what the layout makes of it, which for most
    // keys (Ctrl+1, Ctrl+.) is nothing.
    const bool chord = held.ctrl && !held.alt && code != 0;
    // Applies to keys found by text alone; a named key is posted as it is. The layout has to give
    // back exactly the text asked for, otherwise the character itself travels in the place of the
    // scan code.
    if (key == 0 && !chord && (code == 0 || Translated(code, scan) != typed)) {
        code = VK_PACKET;
        scan = text.empty() ? 0 : text.front();
        // Back to the caller's modifiers, without a Shift that was added for the layout.
        SetHeld(held, 0);
    }
    // F10 alone is a system key too: it leads to the menu bar.
    const bool system = (held.alt && !held.ctrl) || code == VK_F10;
    // Bit 0 is a repeat count of 1. A VK_PACKET message holds the whole character in the upper
    // half: the euro sign, 0x20AC, gives 0x20AC0001.
    LPARAM data = 1 | (static_cast<LPARAM>(scan & 0xFFFF) << 16);
    if (code != VK_PACKET) {
        // A real key has an 8-bit scan code and the extended flag above it: Up, with scan code
        // 0x48, gives 0x01480001.
        data = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16) | (extended ? 1 << 24 : 0);
    }
    if (held.alt) {
        // Bit 29 says that Alt is down during the message.
        data |= 1 << 29;
    }
    static_cast<void>(::PostMessageW(focus, system ? WM_SYSKEYDOWN : WM_KEYDOWN, code, data));
    // Bits 30 and 31 mark a key that was down before and is now going up.
    const LPARAM released = data | (LPARAM{1} << 30) | (LPARAM{1} << 31);
    static_cast<void>(::PostMessageW(focus, system ? WM_SYSKEYUP : WM_KEYUP, code, released));
}

void PostKey(UINT key, bool extended, const Modifiers& held, const std::wstring& text) {
    // The order matters: posting also sets the key state, the handlers then read it during
    // delivery, and only after that is it cleared. Left in place, a held Shift would reach into
    // the next input.
    PostKeyMessages(key, extended, held, text);
    DeliverInput(WM_KEYFIRST, WM_KEYLAST);
    SetHeld(Modifiers{}, 0);
}

[[nodiscard]] bool InMenu() {
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    // A failed query counts as no menu.
    return ::GetGUIThreadInfo(::GetCurrentThreadId(), &info) && (info.flags & GUI_INMENUMODE) != 0;
}

[[nodiscard]] std::wstring Wide(std::string_view utf8) {
    return toolkit::win32::Wide(utf8);
}

BOOL CALLBACK NoteWindow(HWND hwnd, LPARAM windows) {
    // Windows of the thread that the toolkit doesn't know are left out, so callers of
    // ThreadWindows() can look up each handle and get a window.
    if (toolkit::win32::WindowOf(hwnd) != nullptr) {
        reinterpret_cast<std::vector<HWND>*>(windows)->push_back(hwnd);
    }
    // FALSE would end the enumeration at this window.
    return TRUE;
}

[[nodiscard]] std::vector<HWND> ThreadWindows() {
    std::vector<HWND> windows;
    static_cast<void>(::EnumThreadWindows(::GetCurrentThreadId(), NoteWindow,
                                          reinterpret_cast<LPARAM>(&windows)));
    return windows;
}

[[nodiscard]] std::wstring ClassOf(HWND hwnd) {
    wchar_t name[64] = {};
    const int length = ::GetClassNameW(hwnd, name, 64);
    // Names longer than 63 characters are cut, and a failed call gives an empty string.
    return std::wstring(name, static_cast<std::size_t>(std::max(length, 0)));
}

}  // namespace

void Activate(toolkit::Window& window) {
    const HWND hwnd = HwndOf(window);
    // Windows may refuse to change the foreground window, so the result isn't relied on; the test
    // below is whether the window is active in this thread.
    static_cast<void>(::SetForegroundWindow(hwnd));
    MakeActive(hwnd);
    // Up to 100 tries with 10 ms of sleep in each, so about a second plus the time the handlers
    // take.
    for (int tries = 0; ::GetActiveWindow() != hwnd && tries < 100; ++tries) {
        Helper::Instance().Drain();
        ::Sleep(10);
        MakeActive(hwnd);
    }
    if (::GetActiveWindow() != hwnd) {
        throw std::runtime_error("the window did not become active");
    }
    // Lets the focus changes and painting that follow activation finish before the test sends
    // input.
    Helper::Instance().Drain();
}

void Click(toolkit::Control& control) {
    const HWND hwnd = HwndOf(control);
    // Goes by way of HitTarget(), so a click on a disabled control lands on the window behind it.
    PostClick(hwnd, ClientCentre(hwnd), false);
}

void ClickRow(toolkit::ListBox& list, int row, bool twice) {
    const HWND hwnd = HwndOf(list);
    RECT item{};
    RECT client{};
    static_cast<void>(::GetClientRect(hwnd, &client));
    ::SendMessageW(hwnd, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    // A row that shows only in part is scrolled too. Its rectangle is in client coordinates and
    // has to be asked for again after the scroll.
    if (item.top < client.top || item.bottom > client.bottom) {
        // Scrolled into view first, as the user would.
        ::SendMessageW(hwnd, LB_SETTOPINDEX, static_cast<WPARAM>(row), 0);
        ::SendMessageW(hwnd, LB_GETITEMRECT, static_cast<WPARAM>(row),
                       reinterpret_cast<LPARAM>(&item));
    }
    PostClick(hwnd, Centre(item), twice);
}

void ClickRow(toolkit::ListView& list, int row, bool twice) {
    const HWND hwnd = HwndOf(list);
    ::SendMessageW(hwnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
    RECT item{};
    // LVM_GETITEMRECT reads from `left` which part of the row is wanted, and then overwrites the
    // structure with the result.
    item.left = LVIR_BOUNDS;
    ::SendMessageW(hwnd, LVM_GETITEMRECT, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&item));
    // Within the first column, which every row fills.
    POINT at = Centre(item);
    // The middle of the whole row could lie in a later column or beyond the visible width. Eight
    // pixels from the row's left edge are used instead, at the height of its middle.
    at.x = item.left + 8;
    PostClick(hwnd, at, twice);
}

void QueueClicks(toolkit::Control& control, int clicks) {
    const HWND hwnd = HwndOf(control);
    const POINT centre = ClientCentre(hwnd);
    const LPARAM at = MAKELPARAM(centre.x, centre.y);
    for (int click = 0; click < clicks; ++click) {
        // Straight to the control and left in the queue: there is no hit test, no activation and
        // no delivery. Two clicks leave four messages, and the later ones still arrive after the
        // first click's handler has run.
        static_cast<void>(::PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at));
        static_cast<void>(::PostMessageW(hwnd, WM_LBUTTONUP, 0, at));
    }
}

void ClickArrow(toolkit::Control& spinner, int direction) {
    const HWND hwnd = HwndOf(spinner);
    RECT client{};
    static_cast<void>(::GetClientRect(hwnd, &client));
    // A quarter of the height from the centre is the middle of either half: with a height of 24
    // the arrows are clicked at 6 and 18. A direction of 0 clicks the lower one.
    const LONG quarter = (client.bottom - client.top) / 4;
    POINT point = Centre(client);
    point.y += direction > 0 ? -quarter : quarter;
    PostClick(hwnd, point, false);
}

void Press(const KeyPress& key) {
    const VirtualKey virtualKey = KeyOf(key.key);
    PostKey(virtualKey.code, virtualKey.extended, key.held, Wide(key.text));
}

void Press(Key key, Modifiers held) {
    // A named key needs no text, as PostKeyMessages() has its code.
    Press(KeyPress{key, held, {}});
}

void PressAll(const std::vector<KeyPress>& keys) {
    // One key at a time, as a typist would: a menu's loop takes each key's messages, and those
    // it makes of them, before the next comes. Inside that loop the keys are only posted, and
    // the timer that posts them is dispatched by it.
    struct Run {
        std::vector<KeyPress> keys;
        std::size_t next = 0;
        bool finished = false;
    };
    // Shared with the closures because the five-second check below can run long after this call
    // has returned.
    auto run = std::make_shared<Run>(Run{keys});
    // The function holds a pointer to itself so that it can schedule its next turn. That is a
    // cycle, broken by emptying it once the keys are done.
    auto step = std::make_shared<std::function<void()>>();
    *step = [run, step] {
        // Reached one turn after the last key, which gives the program 30 ms to handle that key
        // before the loop below ends.
        if (run->next == run->keys.size()) {
            run->finished = true;
            return;
        }
        const KeyPress& key = run->keys[run->next++];
        // Scheduled before the key is posted. Handling the key may open a menu, whose own loop
        // doesn't return until the menu closes, and the next key has to arrive inside that loop.
        Later(30, *step);
        const VirtualKey virtualKey = KeyOf(key.key);
        PostKeyMessages(virtualKey.code, virtualKey.extended, key.held, Wide(key.text));
        // With no menu open nobody else is taking messages at this point, so the key is handled
        // here. This call may itself go into a menu's loop, and later turns then run nested within
        // it.
        if (!InMenu()) {
            DeliverInput(WM_KEYFIRST, WM_KEYLAST);
        }
        SetHeld(Modifiers{}, 0);
    };
    Later(5000, [run] {
        // The flag keeps a late check away from a menu that a later part of the test has opened.
        if (!run->finished && InMenu()) {
            ADD_FAILURE() << "a menu is still open five seconds after the first key";
            static_cast<void>(::EndMenu());
        }
    });
    (*step)();
    MSG message{};
    // The first key was handled by the direct call above; this loop runs the timers that bring the
    // others.
    while (!run->finished) {
        if (::GetMessageW(&message, nullptr, 0, 0) <= 0) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        toolkit::win32::Deliver(message);
    }
    *step = nullptr;
    // EndMenu() closes it, so that the menu doesn't swallow the input that comes next.
    if (InMenu()) {
        ADD_FAILURE() << "a menu is still open after the keys";
        static_cast<void>(::EndMenu());
    }
}

void Type(std::string_view characters) {
    const std::wstring wide = Wide(characters);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        // Both halves of a surrogate pair go into one KeyPress, since half a pair can't be written
        // as UTF-8. A high surrogate at the very end has no partner and goes alone.
        const bool pair = wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size();
        const std::wstring one = wide.substr(i, pair ? 2 : 1);
        i += pair ? 1 : 0;
        Press(KeyPress{Key::Letter, {}, toolkit::win32::Utf8(one)});
    }
}

void PressVirtualKey(UINT key, Modifiers held) {
    // Codes VK_PRIOR to VK_DOWN follow one another: Page Up, Page Down, End, Home and the four
    // arrows. With Insert and Delete they are the keys that the keypad doubles, told apart by this
    // flag.
    const bool extended =
        (key >= VK_PRIOR && key <= VK_DOWN) || key == VK_INSERT || key == VK_DELETE;
    PostKey(key, extended, held, {});
}

// `at` is relative to the control, which gets the messages itself, with no hit test for disabled
// or covered places.
void ClickAt(toolkit::Control& control, POINT at, Modifiers held, bool twice) {
    const HWND hwnd = HwndOf(control);
    MakeActive(RootOf(hwnd));
    // Held keys are told in two ways, as a control may look at either: here in the key state, and
    // below as MK_ flags in the message. Alt and Meta have no such flag and show in the state
    // alone.
    SetHeld(held, 0);
    const WPARAM keys = (held.shift ? MK_SHIFT : 0) | (held.ctrl ? MK_CONTROL : 0);
    const LPARAM where = MAKELPARAM(at.x, at.y);
    static_cast<void>(::PostMessageW(hwnd, WM_MOUSEMOVE, keys, where));
    static_cast<void>(::PostMessageW(hwnd, WM_LBUTTONDOWN, keys | MK_LBUTTON, where));
    static_cast<void>(::PostMessageW(hwnd, WM_LBUTTONUP, keys, where));
    if (twice) {
        static_cast<void>(::PostMessageW(hwnd, WM_LBUTTONDBLCLK, keys | MK_LBUTTON, where));
        static_cast<void>(::PostMessageW(hwnd, WM_LBUTTONUP, keys, where));
    }
    DeliverInput(WM_MOUSEFIRST, WM_MOUSELAST);
    // Released after delivery, so the handlers saw the keys as held.
    SetHeld(Modifiers{}, 0);
}

void Drag(toolkit::Control& control, POINT from, POINT to) {
    const HWND hwnd = HwndOf(control);
    MakeActive(RootOf(hwnd));
    static_cast<void>(::PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y)));
    // A stop halfway gives the control a move before the final one: from (10, 10) to (50, 30) it
    // passes (30, 20).
    static_cast<void>(::PostMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON,
                                     MAKELPARAM((from.x + to.x) / 2, (from.y + to.y) / 2)));
    static_cast<void>(::PostMessageW(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to.x, to.y)));
    static_cast<void>(::PostMessageW(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y)));
    // Handled in one go after the release is queued, so a loop that a control runs while it tracks
    // the button finds the moves and the release waiting.
    DeliverInput(WM_MOUSEFIRST, WM_MOUSELAST);
}

void Wheel(toolkit::Control& control, int notches) {
    const HWND hwnd = HwndOf(control);
    POINT centre = ClientCentre(hwnd);
    static_cast<void>(::ClientToScreen(hwnd, &centre));
    // The wheel goes to the focused window, with the point in screen coordinates.
    const WPARAM delta =
        MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(notches * WHEEL_DELTA)));
    static_cast<void>(::PostMessageW(hwnd, WM_MOUSEWHEEL, delta, MAKELPARAM(centre.x, centre.y)));
    DeliverInput(WM_MOUSEFIRST, WM_MOUSELAST);
}

void Commit(std::string_view text) {
    const HWND focus = ::GetFocus();
    if (focus == nullptr) {
        throw std::runtime_error("no window has the keyboard focus");
    }
    for (const wchar_t unit : Wide(text)) {
        // One message for each UTF-16 unit, so a character outside the basic plane takes two.
        static_cast<void>(::PostMessageW(focus, WM_IME_CHAR, unit, 1));
    }
    DeliverInput(WM_IME_CHAR, WM_IME_CHAR);
    // By default a window turns WM_IME_CHAR into WM_CHAR, which is posted. It lies outside the
    // range of the first pass, hence the second one.
    DeliverInput(WM_KEYFIRST, WM_KEYLAST);
}

// The message is sent and not posted, so the call returns after the window has dealt with it, and
// any modal box shown meanwhile runs inside this call.
void CloseBox(toolkit::Window& window) {
    // What the window manager sends for a click on the close box.
    ::SendMessageW(HwndOf(window), WM_SYSCOMMAND, SC_CLOSE, 0);
}

void SetClipboard(std::string_view text) {
    const std::wstring wide = Wide(text);
    // One unit more for the closing zero, by which readers find the end of the text: "ab" takes 6
    // bytes.
    const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    // The clipboard takes movable memory only, which has to be locked to get an address and
    // unlocked before it is handed over.
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (block == nullptr) {
        throw std::runtime_error("GlobalAlloc failed");
    }
    void* locked = ::GlobalLock(block);
    std::copy(wide.c_str(), wide.c_str() + wide.size() + 1, static_cast<wchar_t*>(locked));
    static_cast<void>(::GlobalUnlock(block));
    // Opened with a real window: after EmptyClipboard() with no owner window, SetClipboardData()
    // would fail.
    if (!::OpenClipboard(Helper::Instance().hwnd())) {
        // The block still belongs to this function here, so it is freed before the throw.
        static_cast<void>(::GlobalFree(block));
        throw std::runtime_error("OpenClipboard failed");
    }
    static_cast<void>(::EmptyClipboard());
    // The clipboard owns the block once it takes it.
    if (::SetClipboardData(CF_UNICODETEXT, block) == nullptr) {
        static_cast<void>(::GlobalFree(block));
    }
    static_cast<void>(::CloseClipboard());
}

std::string ClipboardText() {
    if (!::OpenClipboard(Helper::Instance().hwnd())) {
        throw std::runtime_error("OpenClipboard failed");
    }
    std::string text;
    // With no text on the clipboard the result is empty. The block stays the clipboard's own, so
    // it is unlocked after the copy and not freed.
    if (HANDLE block = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* wide = static_cast<const wchar_t*>(::GlobalLock(block))) {
            text = toolkit::win32::Utf8(wide);
            static_cast<void>(::GlobalUnlock(block));
        }
    }
    static_cast<void>(::CloseClipboard());
    return text;
}

std::string AsCopied(std::string_view text) {
    // This clipboard keeps "\r\n" as it is, so the text comes back unchanged.
    return std::string(text);
}

void ProcessEvents() {
    Helper::Instance().Drain();
}

void Later(int milliseconds, std::function<void()> step) {
    Helper::Instance().Later(milliseconds, std::move(step));
}

int RunEventLoop() {
    Helper& helper = Helper::Instance();
    // Clears a request left from before, so that it doesn't end this loop at once.
    helper.quitRequested = false;
    MSG message{};
    while (!helper.quitRequested) {
        if (::GetMessageW(&message, nullptr, 0, 0) <= 0) {
            // WM_QUIT ends the loop as well, with the status that the program gave it.
            return static_cast<int>(message.wParam);
        }
        toolkit::win32::Deliver(message);
    }
    helper.quitRequested = false;
    return helper.quitStatus;
}

void Quit(int status) {
    Helper& helper = Helper::Instance();
    // A flag and not WM_QUIT, so nothing is left in the queue to end a later loop. A modal loop
    // that is running doesn't look at the flag; it takes effect once control is back in
    // RunEventLoop().
    helper.quitRequested = true;
    helper.quitStatus = status;
    // GetMessageW() may be waiting on an empty queue. This message does nothing but wake it, so
    // that the flag is looked at.
    static_cast<void>(::PostMessageW(helper.hwnd(), WM_NULL, 0, 0));
}

std::vector<toolkit::Window*> ShownWindows() {
    std::vector<toolkit::Window*> shown;
    for (const HWND hwnd : ThreadWindows()) {
        if (::IsWindowVisible(hwnd)) {
            // Not null, as NoteWindow() kept only windows that the toolkit knows.
            shown.push_back(toolkit::win32::WindowOf(hwnd));
        }
    }
    return shown;
}

std::vector<toolkit::Window*> AllWindows() {
    std::vector<toolkit::Window*> all;
    for (const HWND hwnd : ThreadWindows()) {
        all.push_back(toolkit::win32::WindowOf(hwnd));
    }
    return all;
}

PixelRect PlaceOf(const toolkit::Control& control) {
    const HWND hwnd = HwndOf(control);
    RECT frame{};
    static_cast<void>(::GetWindowRect(hwnd, &frame));
    // Screen coordinates become those of the parent's client area. A RECT is laid out as two
    // POINTs, so both corners are mapped in one call.
    static_cast<void>(
        ::MapWindowPoints(nullptr, ::GetParent(hwnd), reinterpret_cast<POINT*>(&frame), 2));
    return {frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top};
}

namespace {

[[nodiscard]] PixelRect FrameOf(HWND hwnd) {
    RECT frame{};
    // The outer rectangle on the screen, with the title bar and borders where there are any.
    static_cast<void>(::GetWindowRect(hwnd, &frame));
    return {frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top};
}

}  // namespace

PixelRect ScreenPlaceOf(const toolkit::Window& window) {
    return FrameOf(HwndOf(window));
}

PixelRect ScreenPlaceOf(const toolkit::Control& control) {
    return FrameOf(HwndOf(control));
}

PixelRect WorkAreaOf(const toolkit::Window& window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    // The nearest monitor is used when the window lies on none. The coordinates are those of the
    // whole desktop, so left and top can be negative on a second monitor.
    if (!::GetMonitorInfoW(::MonitorFromWindow(HwndOf(window), MONITOR_DEFAULTTONEAREST),
                           &monitor)) {
        throw std::runtime_error("GetMonitorInfoW failed");
    }
    const RECT& work = monitor.rcWork;
    return {work.left, work.top, work.right - work.left, work.bottom - work.top};
}

void MoveWindowTo(toolkit::Window& window, int left, int top) {
    // The zero size is ignored because of SWP_NOSIZE; the other flags keep the stacking order and
    // the active window as they are.
    static_cast<void>(::SetWindowPos(HwndOf(window), nullptr, left, top, 0, 0,
                                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    ProcessEvents();
}

PixelRect ClientAreaOf(const toolkit::Window& window) {
    const HWND hwnd = HwndOf(window);
    RECT client{};
    static_cast<void>(::GetClientRect(hwnd, &client));
    // A client rectangle starts at (0, 0), so right and bottom are its width and height.
    return {0, 0, client.right, client.bottom};
}

bool HorizontalBarShown(const toolkit::Control& box) {
    // Windows sets and clears this style bit as the bar is shown and hidden.
    return (::GetWindowLongW(HwndOf(box), GWL_STYLE) & WS_HSCROLL) != 0;
}

bool TextShownWhole(const toolkit::Control& box) {
    const HWND hwnd = HwndOf(box);
    wchar_t className[16] = {};
    static_cast<void>(::GetClassNameW(hwnd, className, 16));
    // A label's text stands in its client area; an edit box's in its formatting rectangle,
    // its client area less its margins.
    RECT shown{};
    if (std::wstring_view(className) == L"Static") {
        static_cast<void>(::GetClientRect(hwnd, &shown));
    } else {
        static_cast<void>(::SendMessageW(hwnd, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&shown)));
    }
    const std::wstring text = toolkit::win32::TextOf(hwnd);
    const HDC dc = ::GetDC(hwnd);
    // A fresh DC has the system's default font, so the control's own has to be selected before
    // measuring. The earlier one goes back before the DC is released.
    const HGDIOBJ previous =
        ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    SIZE extent{};
    static_cast<void>(
        ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent));
    static_cast<void>(::SelectObject(dc, previous));
    static_cast<void>(::ReleaseDC(hwnd, dc));
    // Text exactly as wide as the space counts as whole.
    return extent.cx <= shown.right - shown.left;
}

ShownImage ShownPixels(const toolkit::Control& control, bool repainted) {
    const HWND hwnd = HwndOf(control);
    const HWND parent = ::GetParent(hwnd);
    // RDW_UPDATENOW paints what is already marked as out of date. Unless `repainted` is set
    // nothing more is marked, so pixels that the program forgot to refresh stay visible to the
    // test.
    const UINT redraw =
        RDW_UPDATENOW | RDW_ALLCHILDREN | (repainted ? RDW_INVALIDATE | RDW_ERASE | RDW_FRAME : 0U);
    static_cast<void>(::RedrawWindow(::GetAncestor(hwnd, GA_ROOT), nullptr, nullptr, redraw));
    // Relative to the parent's client area, which is also where the parent's DC has its origin, so
    // the place serves as the source of the copy.
    const PixelRect place = PlaceOf(control);
    ShownImage shown{place.width, place.height,
                     std::vector<std::uint32_t>(static_cast<std::size_t>(place.width) *
                                                static_cast<std::size_t>(place.height))};
    // The parent's DC, children not clipped out: what its area of the screen shows.
    const HDC screen = ::GetDCEx(parent, nullptr, DCX_CACHE);
    const HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    format.bmiHeader.biWidth = place.width;
    format.bmiHeader.biHeight = -place.height;  // top row first
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // At 32 bits a pixel the rows have no padding, so the pixels can be read as one run of width *
    // height values.
    const HBITMAP image = ::CreateDIBSection(memory, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ previous = ::SelectObject(memory, image);
    const BOOL copied =
        ::BitBlt(memory, 0, 0, place.width, place.height, screen, place.left, place.top, SRCCOPY);
    // GDI may hold drawing calls back in a batch; the bits are complete only after this.
    static_cast<void>(::GdiFlush());
    if (copied != FALSE && bits != nullptr) {
        const auto* pixels = static_cast<const std::uint32_t*>(bits);
        // The top byte has no defined value in this format, so it is cleared to leave 0xRRGGBB.
        std::transform(pixels, pixels + shown.pixels.size(), shown.pixels.begin(),
                       [](std::uint32_t pixel) { return pixel & 0xFFFFFFU; });
    }
    // A bitmap can't be deleted while it is selected into a DC, so the old one goes back first.
    static_cast<void>(::SelectObject(memory, previous));
    static_cast<void>(::DeleteObject(image));
    static_cast<void>(::DeleteDC(memory));
    static_cast<void>(::ReleaseDC(parent, screen));
    // Checked only now, so that the handles are released before the throw.
    if (copied == FALSE || bits == nullptr) {
        throw std::runtime_error("what the window shows could not be read");
    }
    return shown;
}

FontSeen FontOf(const toolkit::Control& control) {
    const HWND hwnd = HwndOf(control);
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(hwnd, WM_GETFONT, 0, 0));
    LOGFONTW asked{};
    // What the font was created with; the metrics and the face below tell what GDI made of it.
    static_cast<void>(::GetObjectW(font, sizeof(asked), &asked));
    const HDC dc = ::GetDC(hwnd);
    const HGDIOBJ previous = ::SelectObject(dc, font);
    TEXTMETRICW metrics{};
    static_cast<void>(::GetTextMetricsW(dc, &metrics));
    bool oneWidth = true;
    SIZE zero{};
    static_cast<void>(::GetTextExtentPoint32W(dc, L"0", 1, &zero));
    for (const wchar_t c : std::wstring_view(L"0123456789ABCDEF+ ")) {
        SIZE width{};
        static_cast<void>(::GetTextExtentPoint32W(dc, &c, 1, &width));
        // One sample whose width differs from that of "0" settles the answer as false.
        oneWidth = oneWidth && width.cx == zero.cx;
    }
    // The face GDI chose for the font, after any stand-in.
    wchar_t face[LF_FACESIZE] = {};
    static_cast<void>(::GetTextFaceW(dc, LF_FACESIZE, face));
    static_cast<void>(::SelectObject(dc, previous));
    static_cast<void>(::ReleaseDC(hwnd, dc));
    // A negative lfHeight is the character height itself. Otherwise the same measure comes from
    // the cell height less its internal leading. At 96 DPI, -16 gives 16 * 72 / 96 = 12 points.
    const double pixels =
        asked.lfHeight < 0 ? -asked.lfHeight : metrics.tmHeight - metrics.tmInternalLeading;
    return {toolkit::win32::Utf8(face), pixels * 72.0 / toolkit::win32::DpiOf(hwnd), oneWidth};
}

bool BusyPointerSet(const toolkit::Window& window) {
    // The flag is read from the window's native state, so the pointer need not be over the window.
    return window.native().busy;
}

bool BusyPointerOver(const toolkit::Control& control) {
    const HWND hwnd = HwndOf(control);
    POINT point = ClientCentre(hwnd);
    // Asks the window that would really get the pointer: for a disabled control that is its parent
    // window, and behind a modal box there is none and the answer is false.
    const HWND target = HitTarget(hwnd, point);
    if (target == nullptr) {
        return false;
    }
    ::SetCursor(::LoadCursorW(nullptr, IDC_ARROW));
    ::SendMessageW(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                   MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    // The arrow was set first so that an earlier wait cursor isn't taken for the answer. Loading a
    // system cursor gives the same shared handle each time, so the handles can be compared.
    return ::GetCursor() == ::LoadCursorW(nullptr, IDC_WAIT);
}

namespace {

// Whether the test program's guard is there, and the answerers that live now, newest last: the
// guard's poll hands each box to the newest of them, so that no box is both answered and failed.
struct BoxWatch {
    bool guarded = false;
    // Not owned: each answerer's Native adds its pointer and takes it out again.
    std::vector<MessageAnswerer*> answerers;
};

BoxWatch& Watch() {
    static BoxWatch watch;
    return watch;
}

BOOL CALLBACK NoteBox(HWND hwnd, LPARAM boxes) {
    // #32770 is the window class of the system's dialogs, message boxes among them. A box that
    // isn't visible yet is left for a later tick.
    if (ClassOf(hwnd) == L"#32770" && ::IsWindowVisible(hwnd)) {
        reinterpret_cast<std::vector<HWND>*>(boxes)->push_back(hwnd);
    }
    return TRUE;
}

[[nodiscard]] SeenMessage SeenIn(HWND box) {
    SeenMessage seen{};
    seen.title = toolkit::win32::Utf8(toolkit::win32::TextOf(box));
    const HWND owner = ::GetWindow(box, GW_OWNER);
    // A box without an owner counts as one whose owner isn't shown.
    seen.ownerShown = owner != nullptr && ::IsWindowVisible(owner);
    HWND ok = nullptr;
    int buttons = 0;
    for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        // Hidden children are not part of what a user sees, so they count neither as buttons nor
        // as text.
        if (!::IsWindowVisible(child)) {
            continue;
        }
        const std::wstring kind = ClassOf(child);
        const LONG style = ::GetWindowLongW(child, GWL_STYLE);
        // Window class names are compared without regard to case, as Windows itself does.
        if (_wcsicmp(kind.c_str(), L"Button") == 0) {
            ++buttons;
            ok = ::GetDlgCtrlID(child) == IDOK ? child : ok;
        } else if (_wcsicmp(kind.c_str(), L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
            const auto icon = reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0));
            // The system's icons are shared, so loading the warning icon again gives the same
            // handle to compare with.
            seen.warningIcon = icon == ::LoadIconW(nullptr, IDI_WARNING);
        } else if (_wcsicmp(kind.c_str(), L"Static") == 0) {
            seen.text = toolkit::win32::Utf8(toolkit::win32::TextOf(child));
        }
    }
    // Both are needed: one visible button, and that button being OK. OK with Cancel makes two, and
    // a lone button with another id leaves `ok` null.
    seen.okOnly = buttons == 1 && ok != nullptr;
    return seen;
}

void ClickOk(HWND box) {
    const HWND button = ::GetDlgItem(box, IDOK);
    if (button != nullptr) {
        const LPARAM at = MAKELPARAM(2, 2);
        // Posted, so the timer's handler can return first and the box's own loop takes the click.
        static_cast<void>(::PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, at));
        static_cast<void>(::PostMessageW(button, WM_LBUTTONUP, 0, at));
    } else {
        // A box without an OK button is told that Cancel was chosen, so that it ends too.
        static_cast<void>(::PostMessageW(box, WM_COMMAND, IDCANCEL, 0));
    }
}

// Hands `onBox` every message box of the thread that comes on screen, at the next tick of a
// timer: a timer's messages are dispatched by the box's own modal loop too. It then clicks OK,
// and again after a while should the click not have closed the box.
class BoxPoll {
public:
    BoxPoll(UINT milliseconds, std::function<void(HWND)> onBox)
        : onBox_(std::move(onBox)), hwnd_(MessageOnlyWindow(L"NozokiMessageBoxPoll", Proc, this)) {
        static_cast<void>(::SetTimer(hwnd_, kAnswerTimer, milliseconds, nullptr));
        // The number of polls in half a second: 500 / 20 = 25. An interval above 500 would give 0,
        // and the modulo in Tick() would divide by it, hence the minimum of 1.
        clickAgain_ = std::max(1U, 500 / milliseconds);
    }
    ~BoxPoll() {
        // The window holds a pointer to this object, so both the timer and the window go before
        // the members do.
        static_cast<void>(::KillTimer(hwnd_, kAnswerTimer));
        static_cast<void>(::DestroyWindow(hwnd_));
    }
    BoxPoll(const BoxPoll&) = delete;
    BoxPoll& operator=(const BoxPoll&) = delete;

private:
    void Tick() {
        std::vector<HWND> boxes;
        static_cast<void>(
            ::EnumThreadWindows(::GetCurrentThreadId(), NoteBox, reinterpret_cast<LPARAM>(&boxes)));
        // Windows may give a closed box's handle to a new one. If the old entry stayed, the new
        // box would pass as already handled.
        std::erase_if(handled_, [](const auto& box) { return !::IsWindow(box.first); });
        for (const HWND box : boxes) {
            // A box seen for the first time is entered with a count of 0; for a known one the
            // existing entry comes back.
            const auto [polls, first] = handled_.try_emplace(box, 0);
            if (first) {
                // The contents are read before the click, while the box is still there.
                onBox_(box);
                // At 25 polls to a round, a box that stays open is clicked again on its 25th, 50th
                // and later multiples.
                ClickOk(box);
            } else if (++polls->second % clickAgain_ == 0) {
                ClickOk(box);
            }
        }
    }

    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* poll = reinterpret_cast<BoxPoll*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (poll != nullptr && message == WM_TIMER && wParam == kAnswerTimer) {
            poll->Tick();
            return 0;
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }

    std::function<void(HWND)> onBox_;
    HWND hwnd_ = nullptr;
    UINT clickAgain_ = 1;
    std::map<HWND, UINT> handled_;  // boxes clicked, and the polls since
};

}  // namespace

struct MessageAnswerer::Native {
    explicit Native(MessageAnswerer& answerer) : owner(answerer) {
        // Without the guard nothing polls for boxes, and a test would hang at the first one.
        // Thrown before the answerer is entered, so the list stays as it was.
        if (!Watch().guarded) {
            throw std::logic_error("a MessageAnswerer needs the UnansweredMessageGuard of main()");
        }
        Watch().answerers.push_back(&owner);
    }
    // Taken out by address and not from the end, so answerers may go in any order.
    ~Native() { std::erase(Watch().answerers, &owner); }
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;

    MessageAnswerer& owner;
};

MessageAnswerer::MessageAnswerer() : native_(std::make_unique<Native>(*this)) {}

MessageAnswerer::~MessageAnswerer() = default;

struct UnansweredMessageGuard::Native {
    Native()
        : poll(kAnswerPollMilliseconds, [](HWND box) {
              const SeenMessage seen = SeenIn(box);
              if (!Watch().answerers.empty()) {
                  // Noting the box is enough here, as BoxPoll clicks OK after this function
                  // returns. With nested answerers the innermost one gets the box.
                  Watch().answerers.back()->seen.push_back(seen);
                  return;
              }
              // The box is still clicked away after the failure, so the test goes on instead of
              // hanging.
              ADD_FAILURE() << "a message box came up that no MessageAnswerer answers: title \""
                            << seen.title << "\", text \"" << seen.text << "\"";
          }) {
        // Set once the poll is running; from here on a MessageAnswerer can be made.
        Watch().guarded = true;
    }
    ~Native() { Watch().guarded = false; }
    Native(const Native&) = delete;
    Native& operator=(const Native&) = delete;

    BoxPoll poll;
};

UnansweredMessageGuard::UnansweredMessageGuard() : native_(std::make_unique<Native>()) {}

UnansweredMessageGuard::~UnansweredMessageGuard() = default;

}  // namespace testsupport
