// Replaces the global allocation functions to count what the current thread allocates.
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {

// Counts in thread-local variables, so other threads' allocations stay out. Both forms of operator
// new go through allocate, which counts while an AllocationCounter is alive; creating one resets
// the count, so use one at a time per thread.
thread_local bool tCounting = false;
thread_local std::size_t tCount = 0;

void* allocate(std::size_t size) {
    if (tCounting) ++tCount;
    // malloc(0) may return null, which would look like exhausted memory.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace FoundationTest {

AllocationCounter::AllocationCounter() {
    tCount = 0;
    tCounting = true;
}

AllocationCounter::~AllocationCounter() { tCounting = false; }

std::size_t AllocationCounter::count() const { return tCount; }

}  // namespace FoundationTest
