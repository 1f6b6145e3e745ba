#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>

namespace toolkit {

// Whether the event queue is due for a look: once `interval` has passed since the last one. A
// dump asks after every byte, and a clock read costs more than the byte (under Wine 145 ns), so
// the clock is read only every `stride` asks, the stride set from the rate measured at each read
// so that reads come about eight times an interval. The asks before a clock read are answered
// no without one, so a caller may make them all at once.
template <class Clock>
class QueueLookRule {
public:
    explicit QueueLookRule(typename Clock::duration interval) : interval_(interval) {}

    // How many asks from now on, at least one, up to and including the next that reads the
    // clock: all but the last are surely answered no.
    [[nodiscard]] std::int64_t AsksToClock() const { return std::max<std::int64_t>(asksLeft_, 1); }

    // `asks` asks one after another, at most AsksToClock(); true when the queue is to be looked
    // at after the last; the caller then calls Looked() after the look.
    [[nodiscard]] bool Due(std::int64_t asks = 1) {
        if (asksLeft_ > asks) {
            asksLeft_ -= asks;
            return false;
        }
        const auto now = Clock::now();
        Restride(now - lastRead_);
        lastRead_ = now;
        return now - lastLook_ >= interval_;
    }

    // The next ask reads the clock, as the first one does.
    void Restart() { asksLeft_ = 0; }

    // The look's own time is not the asks' that the stride is measured on.
    void Looked() {
        lastLook_ = lastRead_;
        lastRead_ = Clock::now();
    }

private:
    static constexpr std::int64_t kMaxStride = std::int64_t{1} << 16;

    void Restride(typename Clock::duration took) {
        const auto wanted = interval_ / 8;
        const std::int64_t fitting =
            took.count() <= 0 ? 2 * stride_ : stride_ * wanted.count() / took.count();
        stride_ = std::clamp<std::int64_t>(fitting, 1, kMaxStride);
        asksLeft_ = stride_;
    }

    typename Clock::duration interval_;
    typename Clock::time_point lastLook_{};
    typename Clock::time_point lastRead_{};
    std::int64_t stride_ = 1;
    std::int64_t asksLeft_ = 0;
};

}  // namespace toolkit
