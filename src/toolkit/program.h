#pragma once

#include <chrono>
#include <memory>
#include <string_view>

namespace toolkit {

class Control;
class Window;

// Runs the handlers of every event that is pending now, nested in the caller, and returns; but
// only once the clock has moved on by kQueueLookInterval since the last look, and returns at
// once before. A dump calls this after every byte: a click queued meanwhile is handled at the
// next look, and the dump stops after that byte.
void ProcessPendingEvents();
// Under Wine a look at an empty queue costs 75-170 us, on Qt about 1 us: looking after each of
// a million bytes would take most of a dump's time, while a millisecond is too short for anyone
// to tell.
inline constexpr std::chrono::microseconds kQueueLookInterval{1000};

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
