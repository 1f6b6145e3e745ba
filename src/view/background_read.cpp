#include "background_read.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace view {

namespace {

// The thread that makes the reads, kept from one to the next: one made for every read would
// leave its stack and the C library's memory for threads to be taken again each time, which
// a process near its limit on address space cannot spare. A read that never returns keeps its
// thread, and the next read gets a thread of its own.
class Reader {
public:
    // Runs `read` on a reader that is free; throws std::system_error where none can be had.
    static void Run(std::function<void()> read) {
        static std::mutex mutex;
        static Reader* free = nullptr;  // never destroyed: a read may run as the program ends
        const std::lock_guard lock(mutex);
        if (free == nullptr || !free->Take(read)) {
            free = new Reader;
            static_cast<void>(free->Take(read));
        }
    }

private:
    Reader() : thread_([this] { Serve(); }) { thread_.detach(); }

    // Gives it `read` unless it is still busy with the last one.
    bool Take(std::function<void()>& read) {
        const std::lock_guard lock(mutex_);
        if (busy_) {
            return false;
        }
        busy_ = true;
        next_ = std::move(read);
        given_.notify_one();
        return true;
    }

    [[noreturn]] void Serve() {
        for (;;) {
            std::unique_lock lock(mutex_);
            given_.wait(lock, [this] { return static_cast<bool>(next_); });
            std::function<void()> read = std::move(next_);
            next_ = nullptr;
            lock.unlock();
            read();
            read = nullptr;
            lock.lock();
            busy_ = false;
        }
    }

    std::mutex mutex_;
    std::condition_variable given_;
    std::function<void()> next_;
    bool busy_ = false;
    std::thread thread_;
};

}  // namespace

struct BackgroundRead::Shared {
    Shared(kernel::ProcessServices& services, kernel::Handle process)
        : services(services), process(process) {}

    kernel::ProcessServices& services;
    const kernel::Handle process;
    toolkit::Completion done;
    std::mutex mutex;
    bool returned = false;
    bool copied = false;
    bool givenUp = false;
};

BackgroundRead::BackgroundRead(kernel::ProcessServices& services, kernel::Handle process,
                               ProcessOperation::ReadJob job)
    : shared_(std::make_shared<Shared>(services, process)) {
    Reader::Run([shared = shared_, job = std::move(job)]() mutable {
        const bool copied = job();
        // What it holds is let go of before the window goes on, which may need the memory for
        // the listing.
        job = nullptr;
        bool givenUp = false;
        {
            const std::lock_guard lock(shared->mutex);
            shared->returned = true;
            shared->copied = copied;
            givenUp = shared->givenUp;
        }
        if (givenUp) {
            static_cast<void>(shared->services.CloseHandle(shared->process));
        }
        shared->done.Raise();
    });
}

BackgroundRead::~BackgroundRead() = default;

toolkit::Completion& BackgroundRead::done() const {
    return shared_->done;
}

std::optional<bool> BackgroundRead::Finish() {
    const std::lock_guard lock(shared_->mutex);
    if (!shared_->returned) {
        shared_->givenUp = true;
        return std::nullopt;
    }
    return shared_->copied;
}

}  // namespace view
