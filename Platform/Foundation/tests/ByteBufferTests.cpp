// Byte buffers: reserving room, small and large, keeps the bytes and makes room for the appends.
#include "Foundation/ByteBuffer.h"

#include <cstddef>
#include <string>

#include <gtest/gtest.h>

namespace {

using Foundation::ByteBuffer;

TEST(ByteBufferTest, ReserveKeepsTheBytesAndMakesTheRoom) {
    struct Case {
        std::size_t held;      // bytes in the buffer before the reserve
        std::size_t capacity;  // the room asked for
    };
    constexpr std::size_t MiB = std::size_t{1} << 20;
    const Case cases[] = {
        {0, 0},          {0, 100},          {10, 5},           {100, 8 * MiB - 1}, {0, 8 * MiB},
        {3, 8 * MiB + 1}, {1000, 40 * MiB}, {5 * MiB, 9 * MiB}, {9 * MiB, 9 * MiB},  {2 * MiB, MiB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("held " + std::to_string(c.held) + ", capacity " + std::to_string(c.capacity));
        std::string bytes(c.held, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
        ByteBuffer buffer{bytes};
        buffer.reserve(c.capacity);
        EXPECT_EQ(buffer.view(), bytes);
        EXPECT_GE(buffer.storage().capacity(), c.capacity);

        // The room is used without moving the bytes, and what is appended reads back.
        const char* data = buffer.view().data();
        const std::size_t room = c.capacity > c.held ? c.capacity - c.held : 0;
        const std::string more(room, 'z');
        buffer.append(more);
        EXPECT_EQ(buffer.view().data(), data);
        ASSERT_EQ(buffer.length(), c.held + room);
        EXPECT_EQ(buffer.view().substr(0, c.held), bytes);
        EXPECT_EQ(buffer.view().substr(c.held), more);
    }
}

}  // namespace
