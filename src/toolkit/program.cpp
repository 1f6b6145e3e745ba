#include "program.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "backend.h"
#include "queue_look_rule.h"

namespace toolkit {

namespace {

// ProcessPendingEvents() is a free function, so its rule lives with it.
QueueLookRule<std::chrono::steady_clock> lookRule(kQueueLookInterval);

}  // namespace

void ProcessPendingEvents() {
    ProcessPendingEvents(1);
}

void LookAtNextCall() {
    lookRule.Restart();
}

std::int64_t CallsToNextLook() {
    return lookRule.AsksToClock();
}

void ProcessPendingEvents(std::int64_t calls) {
    if (lookRule.Due(calls)) {
        backend::HandlePendingEvents();
        lookRule.Looked();
    }
}

void EndProgram() {
    // No destructor runs and no window is asked first: the program has nothing to save. Only a
    // copy that the clipboard would ask for later is made now, or it would be lost.
    backend::HandOverClipboard();
    std::fflush(nullptr);
    std::_Exit(0);
}

}  // namespace toolkit
