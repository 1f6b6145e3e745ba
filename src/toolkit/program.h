#pragma once

class QString;
class QWidget;

namespace toolkit {

// Runs the handlers of every event that is pending now, nested in the caller, and returns.
void ProcessPendingEvents();

// Ends the program at once: every window goes, and nothing that called this resumes.
[[noreturn]] void EndProgram();

void GiveFocus(QWidget* control);

// Moves the focus on from `control` as a Tab press would, once the running handler returns.
void QueueTab(QWidget* control);

// A modal message box with the warning icon, an OK button only, a message and a title. It is
// owned by `owner`, so that closing it never counts as closing the program's last window.
void ShowMessage(QWidget* owner, const QString& message, const QString& title);

}  // namespace toolkit
