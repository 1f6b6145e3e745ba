// ReadMemory of 1 MiB from the fixture against its floor: one bare process_vm_readv into a local
// buffer and one table pass through local pointers into local hex text. Both make their
// buffers afresh on every call, as ReadMemory must.

#include <sys/uio.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fixture_layout.h"
#include "fixture_process.h"
#include "process_operation.h"

namespace {

constexpr std::size_t kBlock = 1 << 20;
constexpr int kRounds = 200;

// Seconds. `best` starts far above what a round takes, so the first round's time replaces it.
struct Times {
    double first = 0;
    double best = 1e9;
};

// Times `run` kRounds times on the steady clock. The first round is kept apart because it may also
// pay for cold caches and fresh pages; it still competes for `best`.
template <class F>
Times Measure(F&& run) {
    Times times;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (round == 0) {
            times.first = took.count();
        }
        times.best = std::min(times.best, took.count());
    }
    return times;
}

// Built at compile time, two characters per byte value: 0x4F puts '4' at index 158 and 'F' at 159,
// so a byte costs one lookup.
constexpr auto kPairs = [] {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::array<char, 512> pairs{};
    for (std::size_t value = 0; value < 256; ++value) {
        pairs[2 * value] = kDigits[value >> 4];
        pairs[2 * value + 1] = kDigits[value & 0x0F];
    }
    return pairs;
}();

// The floor's hex text of its last call, for the check against ReadMemory's.
std::unique_ptr<char[]> floorHex;

void FloorRead(pid_t pid) {
    // Left uninitialised, since zeroing 3 MiB that is overwritten anyway would raise the floor.
    auto bytes = std::make_unique_for_overwrite<unsigned char[]>(kBlock);
    auto hex = std::make_unique_for_overwrite<char[]>(2 * kBlock);
    const iovec local{.iov_base = bytes.get(), .iov_len = kBlock};
    const iovec remote{.iov_base = reinterpret_cast<void*>(std::uintptr_t{fixture::kImageBase}),
                       .iov_len = kBlock};
    // The call may return fewer bytes than asked for, so a partial read ends the run too;
    // otherwise unset bytes would be printed.
    if (::process_vm_readv(pid, &local, 1, &remote, 1, 0) != static_cast<ssize_t>(kBlock)) {
        std::fprintf(stderr, "process_vm_readv failed\n");
        std::exit(1);
    }
    const unsigned char* in = bytes.get();
    char* out = hex.get();
    const char* pairs = kPairs.data();
    for (std::size_t i = 0; i < kBlock; ++i) {
        std::memcpy(out + 2 * i, pairs + 2 * std::size_t{in[i]}, 2);
    }
    // Frees the previous round's text, so that release is timed as part of the floor.
    floorHex = std::move(hex);
}

}  // namespace

int main() {
    testsupport::FixtureProcess target;

    std::string hex;
    const Times readMemory = Measure([&] {
        // The address is hex text and must name the same place as fixture::kImageBase, or the
        // comparison below fails.
        if (ProcessOperation::ReadMemory(target.pid(), "400000", kBlock, hex) !=
            ProcessOperation::ReadResult::Success) {
            std::fprintf(stderr, "ReadMemory failed\n");
            std::exit(1);
        }
    });
    const Times floor = Measure([&] { FloorRead(target.pid()); });
    // The floor's buffer has no terminating null, hence the explicit length.
    if (std::string_view(floorHex.get(), 2 * kBlock) != hex) {
        std::fprintf(stderr, "the floor read other bytes\n");
        return 1;
    }

    const double ratio = readMemory.best / floor.best;
    std::printf(
        "read_memory 1 MiB: ReadMemory first %.3f ms, best %.3f ms; floor first %.3f ms, "
        "best %.3f ms\n",
        readMemory.first * 1e3, readMemory.best * 1e3, floor.first * 1e3, floor.best * 1e3);
    // For example, 0.50 ms over 0.40 ms gives 1.25, which still meets the target. A miss changes
    // only this text, not the exit status.
    std::printf("  ReadMemory / floor, best %.2f, target <= 1.25: %s\n", ratio,
                ratio <= 1.25 ? "met" : "NOT MET");
    return 0;
}
