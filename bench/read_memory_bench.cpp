// ReadMemory of 1 MiB from the fixture against its floor: one bare process_vm_readv of the
// same block and one table-driven pass that turns it into hex.

#include <sys/uio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "fixture_layout.h"
#include "fixture_process.h"
#include "process_operation.h"

namespace {

constexpr std::size_t kBlock = 1 << 20;
constexpr int kRounds = 200;

template <class F>
double BestSeconds(F&& run) {
    double best = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

}  // namespace

int main() {
    testsupport::FixtureProcess target;

    std::string hex;
    const double readMemory = BestSeconds([&] {
        if (ProcessOperation::ReadMemory(target.pid(), "400000", kBlock, hex) !=
            ProcessOperation::ReadResult::Success) {
            std::fprintf(stderr, "ReadMemory failed\n");
            std::exit(1);
        }
    });

    std::vector<unsigned char> bytes(kBlock);
    std::string floorHex(2 * kBlock, '0');
    const double floor = BestSeconds([&] {
        const iovec local{.iov_base = bytes.data(), .iov_len = kBlock};
        const iovec remote{.iov_base = reinterpret_cast<void*>(std::uintptr_t{fixture::kImageBase}),
                           .iov_len = kBlock};
        if (::process_vm_readv(target.pid(), &local, 1, &remote, 1, 0) !=
            static_cast<ssize_t>(kBlock)) {
            std::fprintf(stderr, "process_vm_readv failed\n");
            std::exit(1);
        }
        static constexpr char kDigits[] = "0123456789ABCDEF";
        for (std::size_t i = 0; i < kBlock; ++i) {
            floorHex[2 * i] = kDigits[bytes[i] >> 4];
            floorHex[2 * i + 1] = kDigits[bytes[i] & 0x0F];
        }
    });
    if (floorHex != hex) {
        std::fprintf(stderr, "the floor read other bytes\n");
        return 1;
    }

    std::printf("read_memory 1 MiB: ReadMemory %.3f ms, floor %.3f ms, ratio %.2f\n",
                readMemory * 1e3, floor * 1e3, readMemory / floor);
    return 0;
}
