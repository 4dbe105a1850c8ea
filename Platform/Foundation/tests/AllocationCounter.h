// Counts heap allocations made by the current thread, for checks that a hot path allocates nothing.
#pragma once

#include <cstddef>

namespace FoundationTest {

/// Counts operator new calls of this thread while alive.
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;
    std::size_t count() const;
};

}  // namespace FoundationTest
