#pragma once

#include <memory>
#include <optional>

#include "kernel.h"
#include "process_operation.h"
#include "program.h"

namespace view {

// The read of a process's memory made on a thread of its own, so that a target whose memory never
// answers holds that thread and not the window's; the bytes are turned into text there too. A
// read given up on keeps what it reads into, and closes the handle, once it returns; the
// program's end does not wait for it.
class BackgroundRead {
public:
    // Starts the job; throws std::system_error where no thread can be had.
    BackgroundRead(kernel::ProcessServices& services, kernel::Handle process,
                   ProcessOperation::ReadJob job);
    ~BackgroundRead();
    BackgroundRead(const BackgroundRead&) = delete;
    BackgroundRead& operator=(const BackgroundRead&) = delete;

    [[nodiscard]] toolkit::Completion& done() const;
    // What the job answered, once it has returned; until then nothing, and the read
    // is given up on: the handle is then the thread's to close.
    [[nodiscard]] std::optional<bool> Finish();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace view
