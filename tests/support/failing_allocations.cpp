#include "failing_allocations.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace testsupport {

namespace {

// 0: every request is served.
std::atomic<std::size_t> refusedFrom{0};
std::atomic<int> spareLeft{0};
std::atomic<int> refused{0};

[[nodiscard]] void* Allocate(std::size_t size) {
    const std::size_t from = refusedFrom.load();
    if (from != 0 && size >= from && spareLeft.fetch_sub(1) <= 0) {
        refused.fetch_add(1);
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

}  // namespace

FailingAllocations::FailingAllocations(std::size_t bytes, int spared) {
    refused.store(0);
    spareLeft.store(spared);
    refusedFrom.store(bytes == 0 ? 1 : bytes);
}

FailingAllocations::~FailingAllocations() {
    refusedFrom.store(0);
}

int FailingAllocations::failed() const {
    return refused.load();
}

}  // namespace testsupport

// Every ordinary form, so that what one form allocates any other may free.
void* operator new(std::size_t size) {
    return testsupport::Allocate(size);
}
void* operator new[](std::size_t size) {
    return testsupport::Allocate(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
