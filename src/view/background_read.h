#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "kernel.h"
#include "program.h"

namespace view {

// The read of a process's memory made on a thread of its own, so that a target whose memory never
// answers holds that thread and not the window's. The thread does nothing but the read: the
// buffer is made and the bytes are turned into text by the caller. A read given up on keeps the
// buffer, and closes the handle, once it returns; the program's end does not wait for it.
class BackgroundRead {
public:
    // Starts the read; throws std::system_error where no thread can be had.
    BackgroundRead(kernel::ProcessServices& services, kernel::Handle process, std::uint64_t address,
                   std::shared_ptr<std::uint8_t[]> buffer, std::size_t size);
    ~BackgroundRead();
    BackgroundRead(const BackgroundRead&) = delete;
    BackgroundRead& operator=(const BackgroundRead&) = delete;

    [[nodiscard]] toolkit::Completion& done() const;
    // Whether every byte was read, once the read has returned; until then nothing, and the read
    // is given up on: the handle is then the thread's to close.
    [[nodiscard]] std::optional<bool> Finish();

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};

}  // namespace view
