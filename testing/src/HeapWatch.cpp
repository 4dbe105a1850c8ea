// Replaces the global allocation functions to count, on the current thread, what is allocated, and
// to refuse requests above a limit.
#include "TestSupport/HeapWatch.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

// Both forms of operator new go through allocate, which works on thread-local state that the two
// scope classes set and reset, so another thread's allocations are neither counted nor refused.
// There is one set of state per thread, not a stack: a second counter begun inside a first
// restarts the count, and its end stops counting for both.
thread_local bool tCounting = false;
thread_local std::size_t tCount = 0;
thread_local std::size_t tLimit = std::numeric_limits<std::size_t>::max();
thread_local std::size_t tLargest = 0;

void* allocate(std::size_t size) {
    if (tCounting) ++tCount;
    // Recorded before the limit check, so largestRequest also reports a request that was refused.
    tLargest = std::max(tLargest, size);
    if (size > tLimit) throw std::bad_alloc();
    // malloc(0) may return null, which would look like exhaustion here, while operator new owes a
    // non-null pointer even for size zero.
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

namespace TestSupport {

AllocationCounter::AllocationCounter() {
    tCount = 0;
    tCounting = true;
}

AllocationCounter::~AllocationCounter() { tCounting = false; }

std::size_t AllocationCounter::count() const { return tCount; }

AllocationLimit::AllocationLimit(std::size_t limit) {
    tLargest = 0;
    tLimit = limit;
}

AllocationLimit::~AllocationLimit() { tLimit = std::numeric_limits<std::size_t>::max(); }

std::size_t AllocationLimit::largestRequest() const { return tLargest; }

}  // namespace TestSupport
