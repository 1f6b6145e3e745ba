#pragma once

// What the Linux benchmarks of the dump window share: the chosen process, the clock, the
// resident memory, and the windows' widgets by name.

#include <malloc.h>

#include <QString>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "frm_process_view.h"
#include "kernel.h"

namespace bench {

struct FixedPid final : view::PidSource {
    std::int32_t pid = 0;
    std::int32_t PID() const override { return pid; }
    std::optional<std::uint64_t> PIDStartTime() const override {
        return kernel::SystemServices().ProcessStartTime(static_cast<std::uint32_t>(pid));
    }
};

using Clock = std::chrono::steady_clock;
inline constexpr int kMiB = 1 << 20;

inline double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Resident memory in bytes: "VmRSS:" now, "VmHWM:" at its peak since ResetPeak().
inline double StatusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string key = field;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key, 0) == 0) {
            return std::stod(line.substr(key.size())) * 1024;
        }
    }
    return 0;
}

inline void ResetPeak() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The widget of that name in `window`; the benchmark cannot go on without it.
template <class T>
T* Find(QWidget& window, const char* name) {
    T* control = window.findChild<T*>(QString::fromLatin1(name));
    if (control == nullptr) {
        std::fprintf(stderr, "no control %s\n", name);
        std::exit(1);
    }
    return control;
}

}  // namespace bench
