// A ceiling on single heap allocations of the current thread, for tests of how exports size their buffers.
#pragma once

#include <cstddef>

namespace scribant::test {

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

}  // namespace scribant::test
