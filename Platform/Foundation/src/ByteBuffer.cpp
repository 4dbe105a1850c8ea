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
// What glibc's allocator adds to a request that it maps by itself, and the string's terminating zero.
constexpr std::size_t kBlockExtra = 1 + 3 * sizeof(std::size_t);

// Marks the huge pages that [data, data + length) lies in for transparent huge pages: the kernel
// otherwise gives the room of a large buffer page by page, one fault per 4 KiB. The block's own
// mapping holds those pages whole when it is placed on a huge-page boundary.
void adviseHugePages(char* data, std::size_t length) {
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = start & ~(kHugePage - 1);
    const std::uintptr_t last = (start + length + kHugePage - 1) & ~(kHugePage - 1);
    // Advice only, so nothing to handle: where the kernel has no huge pages, or a part of the range
    // is not mapped, the buffer works as before.
    (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace

void ByteBuffer::reserve(std::size_t capacity) {
    if (capacity <= mBytes.capacity() || capacity < kLargeRoom) {
        mBytes.reserve(capacity);
        return;
    }
    // Whole huge pages: the allocator maps a block this large by itself, and the kernel places a
    // mapping of whole huge pages on a huge-page boundary, so that all of it can be given so.
    const std::size_t block = (capacity + kBlockExtra + kHugePage - 1) & ~(kHugePage - 1);
    mBytes.reserve(block - kBlockExtra);
    adviseHugePages(mBytes.data(), mBytes.capacity() + 1);
}

}  // namespace Foundation
