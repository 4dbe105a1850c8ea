// Watches the current thread's heap allocations: counts them (checks that a hot path allocates
// nothing), or refuses those above a ceiling (tests of how exports size their buffers). Linked into
// a test program, it replaces the global allocation functions.
#pragma once

#include <cstddef>

namespace TestSupport {

/// Counts operator new calls of this thread while alive.
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    std::size_t count() const;
};

/// While alive, operator new on this thread throws std::bad_alloc for any request above limit, as a
/// machine without that much memory would, and the largest request made is recorded.
class AllocationLimit {
public:
    explicit AllocationLimit(std::size_t limit);
    ~AllocationLimit();
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;

    /// The largest request so far, refused ones included.
    std::size_t largestRequest() const;
};

}  // namespace TestSupport
