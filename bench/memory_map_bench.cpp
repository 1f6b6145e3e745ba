// The memory map of a process with some 5,000 regions: the map taken and every row's texts
// made, as the map window needs them before it shows its first row. Target: within 100 ms.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "fixture_layout.h"
#include "fixture_process.h"
#include "memory_map.h"
#include "process_operation.h"

// Starts a fixture process with many regions, asks once for its address width, then times 21
// rounds of listing its regions and building a view::MemoryMap from them. The clock stops before
// the map is destroyed, so freeing it is not counted. A failed query or too few rows gives exit
// status 1, while a missed target is only printed.
int main() {
    const std::string path = testsupport::FixtureProcess::ExecutablePath();
    const testsupport::FixtureProcess target(path, {path, fixture::kManyRegions});
    kernel::AddressSpace space;
    if (ProcessOperation::QueryAddressSpace(target.pid(), space) !=
        ProcessOperation::ReadResult::Success) {
        std::fprintf(stderr, "no address width\n");
        return 1;
    }
    constexpr int kRounds = 21;
    std::vector<double> times;
    std::size_t rows = 0;
    for (int round = 0; round < kRounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        // New in each round, as the map takes over its contents by the move below; the allocations
        // are thus part of the time.
        std::vector<ProcessOperation::Region> regions;
        if (ProcessOperation::ListRegions(target.pid(), regions) !=
            ProcessOperation::ReadResult::Success) {
            std::fprintf(stderr, "no map\n");
            return 1;
        }
        const view::MemoryMap map(std::move(regions), space.bits);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        times.push_back(took.count());
        rows = map.rows().size();
    }
    if (rows < fixture::kManyRegionsCount) {
        std::fprintf(stderr, "only %zu regions\n", rows);
        return 1;
    }
    // Taken before the sort, which puts the best time at the front.
    const double first = times.front();
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    std::printf("memory_map %zu regions: first %.2f ms, median %.2f ms, best %.2f ms\n", rows,
                first, median, times.front());
    std::printf("  median / 100 ms target %.3f: %s\n", median / 100.0,
                median <= 100.0 ? "met" : "missed");
    return 0;
}
