// Conversion of texts to UTF-8, ASCII and ISO Latin 1 bytes.
#include "Foundation/TextEncoding.h"

#include <gtest/gtest.h>

#include "TestSupport/HeapWatch.h"

namespace {

using namespace Foundation;

// Checks that converting a text to a byte encoding either succeeds completely or is refused,
// through both dataUsingEncoding, which returns a new buffer, and appendUsingEncoding, which adds
// to an existing one. Both run over the same cases and must agree on what is refused. The other
// tests pin down which codes count as supported and that appending UTF-8 stays free of allocations
// when the buffer has room.
TEST(TextEncodingTest, ConvertsOrRefusesWithoutLoss) {
    struct Case {
        const char* name;
        std::string text;
        StringEncoding encoding;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"UTF-8 as is", "Köln €", kUTF8StringEncoding, "Köln €"},
        {"UTF-8 keeps invalid bytes", "caf\xE9\xFF", kUTF8StringEncoding, "caf\xE9\xFF"},
        {"UTF-8 empty", "", kUTF8StringEncoding, ""},
        {"ASCII plain", "IMG_0001.jpg", kASCIIStringEncoding, "IMG_0001.jpg"},
        {"ASCII é", "caf\xC3\xA9", kASCIIStringEncoding, std::nullopt},
        {"ASCII invalid byte", "caf\xE9", kASCIIStringEncoding, std::nullopt},
        {"Latin-1 é", "caf\xC3\xA9", kISOLatin1StringEncoding, "caf\xE9"},
        {"Latin-1 ÿ and NBSP", "\xC3\xBF\xC2\xA0", kISOLatin1StringEncoding, "\xFF\xA0"},
        {"Latin-1 €", "5 \xE2\x82\xAC", kISOLatin1StringEncoding, std::nullopt},
        {"Latin-1 é then €", "\xC3\xA9\xE2\x82\xAC", kISOLatin1StringEncoding, std::nullopt},
        {"Latin-1 invalid byte", "caf\xE9", kISOLatin1StringEncoding, std::nullopt},
        {"Latin-1 cut sequence", "caf\xC3", kISOLatin1StringEncoding, std::nullopt},
        {"unsupported code", "abc", 30, std::nullopt},
        {"unsupported zero", "abc", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<ByteBuffer> data = dataUsingEncoding(c.text, c.encoding);
        // Stopping here on a mismatch keeps the dereference of the expected text below valid.
        ASSERT_EQ(data.has_value(), c.expected.has_value());
        if (data) {
            EXPECT_EQ(data->view(), *c.expected);
        }

        // The buffer starts with content, so the check below shows that a success appends after it
        // and a refusal leaves it as it was. In "é then €" the é could be converted, but the €
        // cannot, so the result must still be just "before|".
        ByteBuffer out(std::string("before|"));
        EXPECT_EQ(appendUsingEncoding(out, c.text, c.encoding), c.expected.has_value());
        EXPECT_EQ(out.view(), "before|" + c.expected.value_or(""));
    }
}

TEST(TextEncodingTest, SupportedCodes) {
    for (StringEncoding code : {kASCIIStringEncoding, kUTF8StringEncoding, kISOLatin1StringEncoding}) {
        EXPECT_TRUE(isSupportedEncoding(code)) << code;
    }
    for (StringEncoding code : {0u, 2u, 3u, 10u, 30u, 0x8C000100u}) EXPECT_FALSE(isSupportedEncoding(code)) << code;
}

TEST(TextEncodingTest, UTF8AllocatesNothingWhenThereIsRoom) {
    ByteBuffer out;
    out.reserve(256);
    const std::string text = "Überschrift mit Umlauten und einem langen Rest, der nicht klein ist";
    // The counter starts after the reserve and the building of the text. The text takes 68 bytes,
    // so it fits into the 256 reserved.
    TestSupport::AllocationCounter counter;
    ASSERT_TRUE(appendUsingEncoding(out, text, kUTF8StringEncoding));
    EXPECT_EQ(counter.count(), 0u);
}

}  // namespace
