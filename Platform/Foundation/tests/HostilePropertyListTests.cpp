// Property lists built to abort, exhaust the stack or exhaust memory are refused with an error.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Foundation/PropertyList.h"

namespace {

using namespace Foundation;

// Builds property lists byte by byte, binary and XML, hands them to propertyListFromData and
// checks both whether a value comes back and what the error says. The helpers stack up: bigEndian
// and marker make the bytes of single objects, binaryPlist adds the offset table and the 32-byte
// trailer, and the two nesting helpers produce arrays of a chosen depth. Most tests run a table of
// cases through one loop, with accepted inputs beside refused ones so that a reader which refuses
// too much fails as well.
std::string bigEndian(std::uint64_t value, std::size_t width) {
    std::string out(width, '\0');
    // Fills from the last byte backwards, taking the low eight bits each time: 0x0102 at width 2
    // gives 01 02. Bits that do not fit the width are dropped, so callers must choose it wide
    // enough.
    for (std::size_t i = width; i-- > 0; value >>= 8) out[i] = static_cast<char>(value & 0xFF);
    return out;
}

// A binary property list of these objects (references inside them refSize bytes wide), object 0 on top.
std::string binaryPlist(const std::vector<std::string>& objects, std::size_t refSize) {
    std::string out = "bplist00";
    std::vector<std::size_t> offsets;
    for (const std::string& object : objects) {
        offsets.push_back(out.size());
        out += object;
    }
    const std::size_t tableOffset = out.size();
    // Each object starts before tableOffset, so a width that can hold tableOffset holds every
    // entry of the table.
    const std::size_t offsetSize = tableOffset < 0x100 ? 1 : tableOffset < 0x10000 ? 2 : 4;
    for (std::size_t offset : offsets) out += bigEndian(offset, offsetSize);
    // The trailer is 32 bytes: six zeros, then the offset size at byte 6, the reference size at 7,
    // the object count at 8, the top object at 16 and the table offset at 24.
    // ObjectTablesThatCannotBeFollowedAreRefused patches these positions, so the order must stay.
    out += std::string(6, '\0');
    out += static_cast<char>(offsetSize);
    out += static_cast<char>(refSize);
    out += bigEndian(objects.size(), 8) + bigEndian(0, 8) + bigEndian(tableOffset, 8);
    return out;
}

// A container marker and its count, with the long form past 14.
std::string marker(unsigned kind, std::size_t count) {
    // Kind goes in the high four bits and count in the low four: an array (0xA) of two is the byte
    // A2. A low half of 0xF is kept to announce the long form, which is why 15 already needs it.
    if (count < 15) return std::string(1, static_cast<char>(kind << 4 | count));
    return std::string(1, static_cast<char>(kind << 4 | 0xF)) + "\x12" + bigEndian(count, 4);
}

// depth arrays, each holding the next; the innermost is empty.
std::string nestedBinaryArrays(std::size_t depth) {
    // The greatest index referred to is depth - 1, so a width chosen from depth is always enough.
    const std::size_t refSize = depth < 0x100 ? 1 : depth < 0x10000 ? 2 : 4;
    std::vector<std::string> objects;
    // Object i - 1 holds one reference, to object i. Depth 3 gives A1 01, A1 02 and the closing
    // A0.
    for (std::size_t i = 1; i < depth; ++i) objects.push_back(marker(0xA, 1) + bigEndian(i, refSize));
    objects.push_back(marker(0xA, 0));
    return binaryPlist(objects, refSize);
}

// Counts levels as nestedBinaryArrays does, with the innermost array empty, so one limit can be
// tested with equal depths in both formats.
std::string nestedXMLArrays(std::size_t depth) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
    for (std::size_t i = 0; i < depth; ++i) out += "<array>";
    for (std::size_t i = 0; i < depth; ++i) out += "</array>";
    return out + "</plist>\n";
}

// Follows only the first element of each list, which is enough for the single chains built here.
// An empty list counts as one level and a value that is no list as zero, so [[]] gives 2. It loops
// instead of recursing and needs no stack per level.
std::size_t depthOf(const Value& value) {
    std::size_t depth = 0;
    for (const Value* at = &value; at != nullptr && at->list() != nullptr; ++depth)
        at = at->list()->empty() ? nullptr : &at->list()->front();
    return depth;
}

const std::string kPrefix = "Property list cannot be read: ";

}  // namespace

// The key objects are written by hand: 0x61 and 0x62 open UTF-16 texts of one and two units, 0x51
// an ASCII text of one character. The third case has a zero byte inside U+00E9, so a check on
// bytes instead of whole units would refuse it wrongly.
TEST(HostilePropertyList, DictionaryKeyHoldingNulIsRefused) {
    // libplist 2.2 asserts when it hands out a UTF-16 key whose text holds U+0000.
    struct Case {
        const char* name;
        // Keys with zero bytes are given an explicit length, because a string made from a bare
        // literal ends at the first zero.
        std::string key;  // the key object
        bool refused;
    };
    const Case cases[] = {
        {"only U+0000", std::string("\x61\x00\x00", 3), true},
        {"U+0000 after a letter", std::string("\x62\x00\xE9\x00\x00", 5), true},
        {"UTF-16 without U+0000", std::string("\x61\x00\xE9", 3), false},
        {"ASCII", "\x51k", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Object 0 is a dictionary of one pair, D1 01 02: its key is object 1, the case's key, and
        // its value object 2, the integer 1.
        const std::string data = binaryPlist({"\xD1\x01\x02", c.key, "\x10\x01"}, 1);
        std::string error;
        std::optional<Value> read = propertyListFromData(data, &error);
        EXPECT_EQ(!read.has_value(), c.refused);
        if (c.refused) {
            EXPECT_EQ(error, kPrefix + "a dictionary key holds U+0000");
        }
        if (read) {
            ASSERT_NE(read->dictionary(), nullptr);
            EXPECT_EQ(read->dictionary()->size(), 1u);
        }
    }
}

TEST(HostilePropertyList, NestingIsBoundedInBothFormats) {
    const std::string tooDeep = kPrefix + "its arrays and dictionaries nest deeper than 512 levels";
    struct Case {
        const char* name;
        std::string data;
        // Zero marks a case that must be refused; the loop branches on it.
        std::size_t depth;  // when read
    };
    // 512 must pass and 513 fail in each format, which pins the limit exactly. The depth of 100000
    // shows that the limit is applied before anything recurses that far.
    const Case cases[] = {
        {"binary, at the limit", nestedBinaryArrays(512), 512},
        {"binary, one past", nestedBinaryArrays(513), 0},
        {"binary, deep enough to exhaust libplist's stack", nestedBinaryArrays(100000), 0},
        {"XML, at the limit", nestedXMLArrays(512), 512},
        {"XML, one past", nestedXMLArrays(513), 0},
        {"XML, deep enough to exhaust the reader's stack", nestedXMLArrays(100000), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        std::optional<Value> read = propertyListFromData(c.data, &error);
        if (c.depth == 0) {
            EXPECT_FALSE(read.has_value());
            EXPECT_EQ(error, tooDeep);
        } else {
            ASSERT_TRUE(read.has_value()) << error;
            EXPECT_EQ(depthOf(*read), c.depth);
        }
    }
}

// Both documents hold more than 512 opening tags but nest at most two levels, so a count that
// takes tags inside comments or CDATA for elements would refuse them.
TEST(HostilePropertyList, XMLMarkupOutsideElementsIsNotCounted) {
    std::string opened;
    for (int i = 0; i < 600; ++i) opened += "<array>";
    std::string inComment = nestedXMLArrays(1);
    inComment.insert(inComment.find("<array>"), "<!-- " + opened + " -->");
    std::string inCDATA = "<plist version=\"1.0\"><array><string><![CDATA[" + opened + "]]></string>";
    // Each empty-element tag opens and closes at once. Six hundred siblings stay at depth two,
    // unless a counter goes up at them without coming down again.
    for (int i = 0; i < 600; ++i) inCDATA += "<array/>";
    inCDATA += "</array></plist>";
    for (const std::string& data : {inComment, inCDATA}) {
        std::string error;
        EXPECT_TRUE(propertyListFromData(data, &error).has_value()) << error;
    }
}

TEST(HostilePropertyList, SharedAndCyclicContainersAreRefused) {
    // Forty arrays, each referring twice to the next: libplist would build 2^40 values from 150 bytes.
    std::vector<std::string> shared;
    // Object i - 1 refers twice to object i. The last array refers to object 40, the integer
    // pushed after the loop, so every reference is valid and only the expansion is at fault.
    for (int i = 1; i <= 40; ++i) shared.push_back(marker(0xA, 2) + static_cast<char>(i) + static_cast<char>(i));
    shared.push_back("\x10\x01");
    // A few shared values are what writers do with equal texts, and stay readable.
    const std::string sharedLeaves = binaryPlist({marker(0xA, 3) + "\x01\x01\x01", "\x51x"}, 1);

    struct Case {
        const char* name;
        std::string data;
        std::string error;  // empty when read
    };
    // The array holding itself is A1 00, its zero appended as a char because a literal holding
    // only a zero would append nothing. In the longer cycle, array 0 holds dictionary 1, whose
    // value is object 0 again, so a check for direct self-reference alone would miss it.
    const Case cases[] = {
        {"shared arrays", binaryPlist(shared, 1), "its shared arrays and dictionaries stand for more than"},
        {"an array holding itself", binaryPlist({marker(0xA, 1) + '\0'}, 1),
         "its arrays and dictionaries contain themselves"},
        {"a dictionary holding its parent", binaryPlist({marker(0xA, 1) + "\x01", std::string("\xD1\x02\x00", 3), "\x51k"}, 1),
         "its arrays and dictionaries contain themselves"},
        {"shared texts", sharedLeaves, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        std::optional<Value> read = propertyListFromData(c.data, &error);
        EXPECT_EQ(read.has_value(), c.error.empty());
        // Only the start of the message is compared, as the expected text stops before the limit
        // it names. For a readable case this demands that error stayed empty.
        EXPECT_EQ(error.substr(0, kPrefix.size() + c.error.size()), c.error.empty() ? "" : kPrefix + c.error);
    }
}

TEST(HostilePropertyList, ObjectTablesThatCannotBeFollowedAreRefused) {
    const std::string good = binaryPlist({marker(0xA, 1) + "\x01", "\x10\x07"}, 1);
    // The unpatched list must be readable, or the cases below could be refused for some reason
    // other than their patch.
    ASSERT_TRUE(propertyListFromData(good, nullptr).has_value());
    // The magic takes 8 bytes, the two objects 4 and the table 2, so the trailer starts at 14 of
    // 46 bytes.
    const std::size_t trailer = good.size() - 32;

    struct Case {
        const char* name;
        std::string data;
    };
    // The array of 14 has no references of its own: reading 14 bytes from offset 9 runs over the
    // next object and the table into the trailer. In the cut-off count, 0x13 announces eight
    // bytes, but fewer are left before the table.
    std::vector<Case> cases = {
        {"cut before the trailer", good.substr(0, good.size() - 1)},
        {"magic only", "bplist00"},
        {"a reference past the objects", binaryPlist({marker(0xA, 1) + "\x05", "\x10\x07"}, 1)},
        {"an array longer than the data", binaryPlist({marker(0xA, 14), "\x10\x07"}, 1)},
        {"a long count cut off", binaryPlist({"\xAF\x13\x00", "\x10\x07"}, 1)},
        {"a key past the objects", binaryPlist({"\xD1\x09\x01", "\x10\x07"}, 1)},
    };
    // Overwrites as many bytes as it is given, so the length and every other offset stay as in
    // good.
    auto patched = [&](std::size_t at, std::string bytes) {
        std::string data = good;
        data.replace(at, bytes.size(), bytes);
        return data;
    };
    cases.push_back({"offsets three bytes wide", patched(trailer + 6, "\x03")});
    cases.push_back({"no objects", patched(trailer + 8, bigEndian(0, 8))});
    // The table has two entries. Setting aside room for 2^60 objects before comparing the count
    // with the data would exhaust memory.
    cases.push_back({"more objects than offsets", patched(trailer + 8, bigEndian(1ULL << 60, 8))});
    cases.push_back({"top object past the table", patched(trailer + 16, bigEndian(2, 8))});
    cases.push_back({"table inside the magic", patched(trailer + 24, bigEndian(3, 8))});
    // Adding the two-byte table to this offset wraps round to 1, so a bounds check on the sum
    // alone would let it through.
    cases.push_back({"table past the trailer", patched(trailer + 24, bigEndian(~0ULL, 8))});
    // At trailer - 2 = 12 lies the first table entry, the offset of object 0. It is set to 12, so
    // the object would start in the table itself.
    cases.push_back({"an offset into the table", patched(trailer - 2, std::string(1, static_cast<char>(trailer - 2)))});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(propertyListFromData(c.data, &error).has_value());
        EXPECT_EQ(error, kPrefix + "the data is not a well-formed property list");
    }
}
