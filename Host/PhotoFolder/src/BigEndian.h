// Unsigned numbers stored most significant byte first, as ISO media boxes and PNG chunks store them.
#pragma once

#include <cstdint>

namespace PhotoFolder {

/// The number in the bytes bytes at at (at most 8).
inline std::uint64_t bigEndianNumber(const std::uint8_t* at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | at[i];
    return value;
}

}  // namespace PhotoFolder
