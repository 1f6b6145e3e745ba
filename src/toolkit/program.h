#pragma once

#include <memory>
#include <string_view>

namespace toolkit {

class Control;
class Window;

// Runs the handlers of every event that is pending now, nested in the caller, and returns.
void ProcessPendingEvents();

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
