// A growable array of bytes: what every export step returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Foundation {

/// A growable byte array. "No buffer" is std::optional<ByteBuffer> or a null owner, never an empty one.
class ByteBuffer {
public:
    ByteBuffer() = default;
    explicit ByteBuffer(std::string bytes) : mBytes(std::move(bytes)) {}

    void append(std::string_view bytes) { mBytes.append(bytes); }
    void append(const ByteBuffer& other) { mBytes.append(other.mBytes); }
    void append(const void* data, std::size_t length) { mBytes.append(static_cast<const char*>(data), length); }
    /// Makes room for capacity bytes. A large room is asked of the system in huge pages where it
    /// gives them, so that filling it costs a few page faults instead of one per 4 KiB.
    void reserve(std::size_t capacity);
    void clear() { mBytes.clear(); }

    const std::uint8_t* bytes() const { return reinterpret_cast<const std::uint8_t*>(mBytes.data()); }
    std::size_t length() const { return mBytes.size(); }
    bool empty() const { return mBytes.empty(); }
    /// The bytes as characters, for comparison and writing.
    std::string_view view() const { return mBytes; }
    /// The underlying storage, for appending in place (text conversion).
    std::string& storage() { return mBytes; }

    bool operator==(const ByteBuffer& other) const = default;

private:
    std::string mBytes;
};

}  // namespace Foundation
