// A PNG's chunk framing: the walk to the first image data, and the chunks after the image data told
// from the file's end.
#include "PngChunks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "BigEndian.h"

namespace PhotoFolder {
namespace {

constexpr std::uint64_t kSignatureLength = 8;
constexpr std::uint64_t kHeaderLength = 8;    // data length and type
constexpr std::uint64_t kFramingLength = 12;  // header and CRC
constexpr std::uint64_t kLongestData = 0x7FFFFFFF;
// Chunks ahead of the image data are a handful; a file of thousands is walked as it is.
constexpr int kMostChunksAhead = 4096;
// Text chunks after the image data are a few; a file of many more (animation frames) is walked.
constexpr int kMostChunksAfter = 64;
// The end read first holds the text chunks after the image data that encoders write (a date or
// two); it grows for long text there, or a long last image-data chunk in a run of varying lengths.
constexpr std::size_t kFirstTailLength = 4 << 10;
constexpr std::size_t kLongestTailLength = 1 << 20;

constexpr std::array<std::uint8_t, 12> kEnd = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
// An IDAT chunk without data, with its CRC.
constexpr char kEmptyImageData[] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', '\x35', '\xAF', '\x06', '\x1E'};

bool isChunkType(const std::uint8_t* type) {
    return std::all_of(type, type + 4, [](std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

bool isImageData(const std::uint8_t* type) { return std::memcmp(type, "IDAT", 4) == 0; }

struct Chunk {
    std::uint64_t at = 0;
    std::uint64_t length = 0;  // of its data
    std::array<std::uint8_t, 4> type{};
};

std::optional<Chunk> chunkAt(const OpenedFile& file, std::uint64_t at) {
    std::uint8_t header[kHeaderLength];
    std::size_t got = 0;
    if (!file.readAt(at, header, sizeof header, got) || got != sizeof header || !isChunkType(header + 4))
        return std::nullopt;
    Chunk chunk{at, bigEndianNumber(header, 4), {}};
    std::memcpy(chunk.type.data(), header + 4, 4);
    return chunk;
}

// The first IDAT chunk, walking from the signature; none when the walk does not reach one cleanly.
std::optional<Chunk> firstImageData(const OpenedFile& file) {
    std::uint64_t at = kSignatureLength;
    for (int walked = 0; walked < kMostChunksAhead; ++walked) {
        const std::optional<Chunk> chunk = chunkAt(file, at);
        if (!chunk || chunk->length > kLongestData || std::memcmp(chunk->type.data(), "IEND", 4) == 0)
            return std::nullopt;
        if (isImageData(chunk->type.data())) return chunk;
        at += kFramingLength + chunk->length;
        if (at > file.size) return std::nullopt;
    }
    return std::nullopt;
}

// How many places in the tail (read from tailStart) a chunk could start and end at end; start is
// set to one of them.
int chunksEndingAt(const std::vector<std::uint8_t>& tail, std::uint64_t tailStart, std::uint64_t end,
                   std::uint64_t& start) {
    if (end < tailStart + kFramingLength) return 0;
    int found = 0;
    for (auto i = static_cast<std::size_t>(end - tailStart - kFramingLength) + 1; i-- > 0;) {
        const std::uint64_t chunkEnd = tailStart + i + kFramingLength + bigEndianNumber(&tail[i], 4);
        if (chunkEnd != end || !isChunkType(&tail[i + 4])) continue;
        start = tailStart + i;
        ++found;
    }
    return found;
}

enum class Told { Yes, No, NotFromThisTail };

// Where the run of IDAT chunks that starts with first ends, from the file's last tailLength bytes:
// the chunks there are chained backwards from IEND, each the only one in the tail that ends where
// the next begins, until an IDAT. When the chain leaves the tail first, the chunk it reaches is
// taken for the last IDAT only if the run is of chunks of the first one's length, as encoders write
// it, and that chunk's header says so.
Told endOfImageData(const OpenedFile& file, const Chunk& first, std::size_t tailLength, std::uint64_t& runEnd) {
    const std::uint64_t firstEnd = first.at + kFramingLength + first.length;
    const std::uint64_t tailStart = std::max(first.at, file.size > tailLength ? file.size - tailLength : 0);
    if (file.size < tailStart + kEnd.size() || firstEnd > file.size - kEnd.size()) return Told::No;
    std::vector<std::uint8_t> tail(static_cast<std::size_t>(file.size - tailStart));
    std::size_t got = 0;
    if (!file.readAt(tailStart, tail.data(), tail.size(), got) || got != tail.size()) return Told::No;
    if (!std::equal(kEnd.begin(), kEnd.end(), tail.end() - kEnd.size())) return Told::No;

    std::uint64_t end = file.size - kEnd.size();
    for (int chained = 0;; ++chained) {
        std::uint64_t start = 0;
        const int found = chunksEndingAt(tail, tailStart, end, start);
        if (found > 1 || chained == kMostChunksAfter) return Told::No;
        if (found == 0) break;
        if (isImageData(&tail[static_cast<std::size_t>(start - tailStart) + 4])) {
            runEnd = end;
            return Told::Yes;
        }
        if (start < firstEnd) return Told::No;
        end = start;
    }
    if (end < firstEnd) return Told::No;
    const std::uint64_t stride = kFramingLength + first.length;
    const std::uint64_t lastAt = first.at + (end - first.at - kFramingLength) / stride * stride;
    const std::optional<Chunk> last = chunkAt(file, lastAt);
    if (last && isImageData(last->type.data()) && lastAt + kFramingLength + last->length == end) {
        runEnd = end;
        return Told::Yes;
    }
    return tailStart > first.at ? Told::NotFromThisTail : Told::No;
}

}  // namespace

std::optional<FileView> pngWithoutImageData(const OpenedFile& file) {
    if (file.whole || file.fd < 0) return std::nullopt;
    const std::optional<Chunk> first = firstImageData(file);
    if (!first) return std::nullopt;
    std::uint64_t runEnd = 0;
    for (std::size_t tail = kFirstTailLength;; tail *= 4) {
        const Told told = endOfImageData(file, *first, tail, runEnd);
        if (told == Told::Yes) break;
        if (told == Told::No || tail >= kLongestTailLength) return std::nullopt;
    }
    FileView view;
    view.pieces.push_back({0, first->at, {}});
    view.pieces.push_back({0, 0, std::string(kEmptyImageData, sizeof kEmptyImageData)});
    view.pieces.push_back({runEnd, file.size - runEnd, {}});
    return view;
}

}  // namespace PhotoFolder
