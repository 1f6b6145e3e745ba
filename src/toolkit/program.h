#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace toolkit {

class Control;
class Window;

// Runs the handlers of every event that is pending now, nested in the caller, and returns; but
// only once kQueueLookInterval has passed since the last look, and returns at once before, most
// times at the cost of a counter. A dump calls this after every byte: a click queued meanwhile is
// handled at the next look, and the dump stops after that byte.
void ProcessPendingEvents();
// How many calls of ProcessPendingEvents() from now on, at least one, up to and including the
// next that may look: all but the last surely return at once.
[[nodiscard]] std::int64_t CallsToNextLook();
// The same as `calls` calls of ProcessPendingEvents() one after another, at most
// CallsToNextLook(): a dump writes the bytes up to the next look as one run.
void ProcessPendingEvents(std::int64_t calls);
// The next call of ProcessPendingEvents() looks, unless the last look came within
// kQueueLookInterval: a dump calls this as it starts, so that what was queued before it is
// handled after its first byte, not some thousand bytes on.
void LookAtNextCall();
// Under Wine a look at an empty queue costs 75-170 us, on Qt about 1 us: looking after each of
// a million bytes would take most of a dump's time, while a millisecond is too short for anyone
// to tell.
inline constexpr std::chrono::microseconds kQueueLookInterval{1000};

// Raised once, from any thread, when work given to a thread of the program's own has ended; the
// window's thread waits for it. Throws std::system_error where the system cannot make one.
class Completion {
public:
    Completion();
    ~Completion();
    Completion(const Completion&) = delete;
    Completion& operator=(const Completion&) = delete;

    void Raise();
    // Waits for it up to `timeout`, handling no events; whether it has been raised.
    [[nodiscard]] bool WaitFor(std::chrono::milliseconds timeout);

    struct Native;
    [[nodiscard]] Native& native() const { return *native_; }

private:
    std::unique_ptr<Native> native_;
};

// Handles the events as they come, nested in the caller, until `done` is raised: true; or until
// `giveUp()`, asked after the events of each pass, says so: false.
[[nodiscard]] bool HandleEventsUntil(Completion& done, const std::function<bool()>& giveUp);

// Ends the program at once: every window goes, and nothing that called this resumes.
[[noreturn]] void EndProgram();

// Moves the focus on from `control` as a Tab press would, once the running handler returns.
void QueueTab(Control& control);

// A modal message box with the warning icon, an OK button only, a message and a title. It is
// owned by `owner`, so that closing it never counts as closing the program's last window.
void ShowMessage(Window& owner, std::string_view message, std::string_view title);

// The window system's side of the program: made once in main(), before any window.
class Application {
public:
    explicit Application(char* programName);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    // Runs the event loop until the program ends; returns its exit status.
    int Run();

private:
    struct Native;
    std::unique_ptr<Native> native_;
};

}  // namespace toolkit
