// Byte buffers, and how a large one asks the system for its memory.
#include "Foundation/ByteBuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace Foundation {

namespace {

// The size of a huge page on x86-64 and most arm64 kernels; elsewhere the advice only does less.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this a block comes from the heap, whose memory is mostly reused and already present.
constexpr std::size_t kLargeRoom = 4 * kHugePage;
// The largest block that glibc's allocator may serve from its heap: freeing a mapped block up to this
// size raises its mapping threshold, so that the next block of the size reuses memory already present.
constexpr std::size_t kMostHeapBlock = std::size_t{32} << 20;
// What glibc's allocator adds to a request that it maps by itself, and the string's terminating zero.
constexpr std::size_t kBlockExtra = 1 + 3 * sizeof(std::size_t);

// Marks the memory from first to last for transparent huge pages: the kernel otherwise gives the
// room of a large buffer page by page, one fault per 4 KiB.
void adviseHugePages(std::uintptr_t first, std::uintptr_t last) {
    if (last <= first) return;
    // Advice only, so nothing to handle: where the kernel has no huge pages the buffer works as before.
    (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

std::uintptr_t hugePageBelow(const char* at) { return reinterpret_cast<std::uintptr_t>(at) & ~(kHugePage - 1); }

std::uintptr_t hugePageAbove(const char* at) { return hugePageBelow(at + kHugePage - 1); }

}  // namespace

void ByteBuffer::reserve(std::size_t capacity) {
    if (capacity <= mBytes.capacity() || capacity < kLargeRoom) {
        mBytes.reserve(capacity);
        return;
    }
    if (capacity + kBlockExtra <= kMostHeapBlock) {
        // The block may lie in the heap among others: only the huge pages wholly inside it.
        mBytes.reserve(capacity);
        adviseHugePages(hugePageAbove(mBytes.data()), hugePageBelow(mBytes.data() + mBytes.capacity() + 1));
        return;
    }
    // A mapping of its own, whatever came before: of whole huge pages, which the kernel places on a
    // huge-page boundary, so that every page of it, the first and the last too, can be a huge one.
    const std::size_t block = (capacity + kBlockExtra + kHugePage - 1) & ~(kHugePage - 1);
    mBytes.reserve(block - kBlockExtra);
    adviseHugePages(hugePageBelow(mBytes.data()), hugePageAbove(mBytes.data() + mBytes.capacity() + 1));
}

}  // namespace Foundation
