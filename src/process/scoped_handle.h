#pragma once

#include "kernel.h"

namespace kernel {

// Owns one open handle of `services` and closes it exactly once.
class ScopedHandle {
public:
    ScopedHandle(ProcessServices& services, Handle handle) : services_(services), handle_(handle) {}
    ~ScopedHandle() { Close(); }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;

    [[nodiscard]] Handle get() const { return handle_; }

    // Hands the handle on to whoever will close it.
    void Release() { open_ = false; }

    void Close() {
        if (open_) {
            open_ = false;
            // A failed close leaves nothing the caller could undo.
            static_cast<void>(services_.CloseHandle(handle_));
        }
    }

private:
    ProcessServices& services_;
    Handle handle_;
    bool open_ = true;
};

}  // namespace kernel
