// Scanning texts a word (8 bytes) at a time for the few bytes that an exporter must treat apart.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace scribant::detail {

// The offset of a byte found in a word is counted from its lowest bits.
static_assert(std::endian::native == std::endian::little, "word scans count bytes from the lowest bits");

inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
inline constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

/// The 8 bytes of text from at, in memory order (at + 8 <= text.size()).
inline std::uint64_t LoadWord(std::string_view text, std::size_t at) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    return word;
}

/// The high bit of each zero byte of word set; a byte above the lowest zero byte may show falsely, so
/// only the lowest set bit is exact, and none set means no zero byte.
constexpr std::uint64_t ZeroBytes(std::uint64_t word) { return (word - kOnes) & ~word & kHighBits; }

/// The same for the bytes of word equal to byte.
constexpr std::uint64_t BytesEqual(std::uint64_t word, unsigned char byte) { return ZeroBytes(word ^ (kOnes * byte)); }

/// The same for the bytes of word below 0x20, exact while no byte of word has its high bit set.
constexpr std::uint64_t ControlBytes(std::uint64_t word) { return (word - kOnes * 0x20) & ~word & kHighBits; }

/// The offset of the first byte in text equal to byte, from from on; npos when there is none.
inline std::size_t FindByte(std::string_view text, unsigned char byte, std::size_t from = 0) {
    std::size_t at = from;
    for (; at + 8 <= text.size(); at += 8) {
        if (const std::uint64_t found = BytesEqual(LoadWord(text, at), byte)) {
            return at + static_cast<std::size_t>(std::countr_zero(found)) / 8;
        }
    }
    for (; at < text.size(); ++at) {
        if (static_cast<unsigned char>(text[at]) == byte) return at;
    }
    return std::string_view::npos;
}

}  // namespace scribant::detail
