#pragma once

// What the rules above the back ends ask of the back end that is built; each back end defines
// these in its own program.cpp.

namespace toolkit::backend {

// Runs the handlers of every event that is pending now, nested in the caller.
void HandlePendingEvents();

// Gives the clipboard whatever this program has promised it but not yet made, so that another
// program can still paste it once this one has ended.
void HandOverClipboard();

}  // namespace toolkit::backend
