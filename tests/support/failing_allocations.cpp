/*
 * Replaces the global operator new and delete so that a test can make requests fail from a chosen
 * size up. Both forms of new go through Allocate, which judges the request and then draws on
 * RawAllocate. The settings are shared by the whole process, so only one FailingAllocations should
 * live at a time.
 */
#include "failing_allocations.h"

#include <atomic>
#include <new>

#include "failing_allocations_raw.h"

namespace testsupport {

namespace {

// 0: every request is served.
std::atomic<std::size_t> refusedFrom{0};
std::atomic<int> spareLeft{0};
std::atomic<int> refused{0};

}  // namespace

void* Allocate(std::size_t size, bool array) {
    const std::size_t from = refusedFrom.load();
    // The size test comes first, so small requests use up no spares. With 2 spared, fetch_sub
    // yields 2, 1, 0, and the third large request is refused.
    if (from != 0 && size >= from && spareLeft.fetch_sub(1) <= 0) {
        refused.fetch_add(1);
        throw std::bad_alloc();
    }
    if (void* block = RawAllocate(size, array)) {
        return block;
    }
    throw std::bad_alloc();
}

FailingAllocations::FailingAllocations(std::size_t bytes, int spared) {
    refused.store(0);
    spareLeft.store(spared);
    // Stored last, so refusal starts only once the counters are set.
    refusedFrom.store(bytes == 0 ? 1 : bytes);
}

FailingAllocations::~FailingAllocations() {
    refusedFrom.store(0);
}

int FailingAllocations::failed() const {
    return refused.load();
}

}  // namespace testsupport

// Every ordinary form, so that what one form allocates its own form frees.
void* operator new(std::size_t size) {
    return testsupport::Allocate(size, false);
}
void* operator new[](std::size_t size) {
    return testsupport::Allocate(size, true);
}
void operator delete(void* block) noexcept {
    testsupport::RawFree(block, false);
}
void operator delete[](void* block) noexcept {
    testsupport::RawFree(block, true);
}
void operator delete(void* block, std::size_t) noexcept {
    testsupport::RawFree(block, false);
}
void operator delete[](void* block, std::size_t) noexcept {
    testsupport::RawFree(block, true);
}
