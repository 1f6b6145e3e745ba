#include "program.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "backend.h"

namespace toolkit {

namespace {

// When the queue was last looked at; ProcessPendingEvents() is a free function, so this lives
// with it.
std::chrono::steady_clock::time_point lastLook;

}  // namespace

void ProcessPendingEvents() {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastLook < kQueueLookInterval) {
        return;
    }
    lastLook = now;
    backend::HandlePendingEvents();
}

void EndProgram() {
    // No destructor runs and no window is asked first: the program has nothing to save. Only a
    // copy that the clipboard would ask for later is made now, or it would be lost.
    backend::HandOverClipboard();
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace toolkit
