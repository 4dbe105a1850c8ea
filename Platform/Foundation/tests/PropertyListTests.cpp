// Property lists written as XML and read back, by ourselves and by independent readers.
#include "Foundation/PropertyList.h"

#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "TestSupport/Command.h"
#include "TestSupport/Files.h"
#include "TestSupport/TemporaryDirectory.h"

namespace {

using namespace std::chrono;
using namespace Foundation;
using TestSupport::haveProgram;
using TestSupport::runCommand;
using TestSupport::shellQuoted;

// Writes values as XML with dataFromPropertyList, reads them back with propertyListFromData and
// compares, then holds the output against xmllint and Python's plistlib. Refusals are checked by
// message, since it tells the user which item and key to correct. utc and roundTrip serve the
// round-trip tests, while quotedForScript and scriptLine predict what the embedded Python script
// prints and must change together with it. The last test goes the other way and reads a binary
// list made by Python.
Date utc(year_month_day day, seconds s = seconds(0), microseconds us = microseconds(0)) {
    return Date(sys_days(day) + s + us);
}

// Gives nullopt when either writing or reading fails; the text left in error tells which of them
// refused.
std::optional<Value> roundTrip(const Value& value, std::string* error) {
    std::optional<ByteBuffer> data = dataFromPropertyList(value, PropertyListFormat::XML_v1_0, error);
    if (!data) return std::nullopt;
    return propertyListFromData(data->view(), error);
}

TEST(PropertyListTest, EveryValueKindReadsBack) {
    // The values sit where a writer slips easily. A literal &amp; must not be decoded twice, ]]>
    // may not stand bare in XML text, and a carriage return has to be escaped because XML parsers
    // turn a bare one into a line feed. The smallest and largest floats need enough digits to come
    // back bit for bit, and the 1933 and 2069 dates lie inside the range that reading accepts.
    const Value values[] = {
        Value(""),
        Value("plain"),
        Value("a & b < c > d \"q\" 'a' ]]> &amp;"),
        Value("tab\tline\nreturn\rcrlf\r\n"),
        Value("Köln € \xF0\x9F\x98\x80 \x7F \xC2\x85"),  // DEL and C1 controls are XML characters
        Value(0.0f),
        Value(0.1f),
        Value(4032.0f),
        Value(-2.5f),
        Value(std::numeric_limits<float>::max()),
        Value(std::numeric_limits<float>::denorm_min()),
        Value(-std::numeric_limits<float>::infinity()),
        Value(std::int32_t{0}),
        Value(std::int32_t{-1}),
        Value(std::numeric_limits<std::int32_t>::min()),
        Value(std::numeric_limits<std::int32_t>::max()),
        Value(utc(2001y / 1 / 1)),
        Value(utc(2024y / 5 / 1, seconds(12 * 3600 + 34 * 60 + 56))),
        Value(utc(1970y / 1 / 1)),
        Value(utc(1933y / 1 / 1)),
        Value(utc(2069y / 1 / 1)),
        Value(Value::List{}),
        Value(Value::List{Value("a"), Value(Value::List{Value(std::int32_t{1})}), Value(Record{})}),
        Value(Record{}),
        Value(Record{{"a&b<c>", "v"}, {"n", std::int32_t{2}}, {"l", Value::List{Value(1.5f)}}}),
    };
    for (const Value& value : values) {
        std::string error;
        std::optional<Value> back = roundTrip(value, &error);
        ASSERT_TRUE(back.has_value()) << value.description() << ": " << error;
        EXPECT_EQ(*back, value) << value.description() << " came back as " << back->description();
    }
}

TEST(PropertyListTest, DatesKeepWholeSeconds) {
    struct Case {
        Date written;
        Date read;
    };
    // Rounding to nearest would turn 10.999999 seconds into 11. Half a second before 2001 is
    // 23:59:59.5, or second 86399 of 31 December 2000; cutting towards the 2001 epoch would give 1
    // January instead.
    const Case cases[] = {
        {utc(2024y / 5 / 1, 10s, 999999us), utc(2024y / 5 / 1, 10s)},
        {utc(2001y / 1 / 1) - 500000us, utc(2000y / 12 / 31, seconds(86399))},  // floor, also before the epoch
    };
    for (const Case& c : cases) {
        std::string error;
        std::optional<Value> back = roundTrip(Value(c.written), &error);
        ASSERT_TRUE(back.has_value()) << error;
        EXPECT_EQ(*back, Value(c.read)) << back->description();
    }
}

TEST(PropertyListTest, RefusesTextsThatXMLCannotCarry) {
    struct Case {
        const char* name;
        RecordList records;
        std::string expected;
    };
    // Puts the bad record third among good ones, so the message must say item 3: items are counted
    // from one, and the good records must not be blamed.
    auto photos = [](Record bad) {
        RecordList list{Record{{"TitleKey", "one"}}, Record{{"TitleKey", "two"}}};
        list.push_back(std::move(bad));
        list.push_back(Record{{"TitleKey", "four"}});
        return list;
    };
    const std::string prefix = "Property list cannot be written as XML: ";
    // Valid UTF-8 for a character that XML forbids is named by its code point, while broken UTF-8
    // is named by the first byte of the bad sequence: E2 82, cut short, reports 0xE2. ED A0 80
    // would encode U+D800 and F4 90 80 80 would encode U+110000, neither of which UTF-8 allows.
    // The literal after \x01 is split because b would otherwise be read as part of the escape. In
    // the nested case the place is told from the inside out.
    const Case cases[] = {
        {"U+0001", photos(Record{{"PathKey", "/p"}, {"TitleKey", "a\x01" "b"}}),
         prefix + "the value of \"TitleKey\" in item 3 holds U+0001, which XML 1.0 cannot carry"},
        {"U+0000", photos(Record{{"TitleKey", std::string("a\0b", 3)}}),
         prefix + "the value of \"TitleKey\" in item 3 holds U+0000, which XML 1.0 cannot carry"},
        {"escape", photos(Record{{"CommentsKey", "\x1B[31m"}}),
         prefix + "the value of \"CommentsKey\" in item 3 holds U+001B, which XML 1.0 cannot carry"},
        {"U+FFFE", photos(Record{{"TitleKey", "\xEF\xBF\xBE"}}),
         prefix + "the value of \"TitleKey\" in item 3 holds U+FFFE, which XML 1.0 cannot carry"},
        {"U+FFFF", photos(Record{{"TitleKey", "x\xEF\xBF\xBF"}}),
         prefix + "the value of \"TitleKey\" in item 3 holds U+FFFF, which XML 1.0 cannot carry"},
        {"encoded surrogate", photos(Record{{"TitleKey", "\xED\xA0\x80"}}),
         prefix + "the value of \"TitleKey\" in item 3 holds the byte 0xED, which is not valid UTF-8"},
        {"Latin-1 byte", photos(Record{{"PathKey", "/caf\xE9.jpg"}}),
         prefix + "the value of \"PathKey\" in item 3 holds the byte 0xE9, which is not valid UTF-8"},
        {"overlong", photos(Record{{"PathKey", "\xC0\xAF"}}),
         prefix + "the value of \"PathKey\" in item 3 holds the byte 0xC0, which is not valid UTF-8"},
        {"cut sequence", photos(Record{{"PathKey", "ok\xE2\x82"}}),
         prefix + "the value of \"PathKey\" in item 3 holds the byte 0xE2, which is not valid UTF-8"},
        {"beyond U+10FFFF", photos(Record{{"PathKey", "\xF4\x90\x80\x80"}}),
         prefix + "the value of \"PathKey\" in item 3 holds the byte 0xF4, which is not valid UTF-8"},
        {"key", RecordList{Record{{"Bad\x1F\"Key", "v"}}},
         prefix + "the key \"Bad\\u001F\\\"Key\" in item 1 holds U+001F, which XML 1.0 cannot carry"},
        {"nested list", RecordList{Record{{"KeywordsKey", Value::List{Value("fine"), Value("b\x02")}}}},
         prefix + "item 2 in the value of \"KeywordsKey\" in item 1 holds U+0002, which XML 1.0 cannot carry"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(dataFromPropertyList(c.records, PropertyListFormat::XML_v1_0, &error).has_value()) << c.name;
        // The whole message is compared, so a change in its wording has to be made here too.
        EXPECT_EQ(error, c.expected) << c.name;
    }
    std::string error;
    // A lone value has no key or item to name, so the message speaks of the top-level value.
    EXPECT_FALSE(dataFromPropertyList(Value("\x01"), PropertyListFormat::XML_v1_0, &error).has_value());
    EXPECT_EQ(error, prefix + "the top-level value holds U+0001, which XML 1.0 cannot carry");
}

TEST(PropertyListTest, RefusesOtherFormatsAndDatesWithoutAFourDigitYear) {
    std::string error;
    EXPECT_FALSE(dataFromPropertyList(RecordList{}, PropertyListFormat::Binary_v1_0, &error).has_value());
    // Only a fragment is looked for, so the rest of this message may change freely.
    EXPECT_NE(error.find("200"), std::string::npos) << error;

    // The first date is one day past the last writable year, the second one day before the first.
    for (Date date : {utc(10000y / 1 / 1), utc(0y / 12 / 31)}) {
        // Emptied so that a message left from the round before cannot satisfy the comparison.
        error.clear();
        const RecordList records{Record{{"DateKey", Value(date)}}};
        EXPECT_FALSE(dataFromPropertyList(records, PropertyListFormat::XML_v1_0, &error).has_value());
        EXPECT_EQ(error, "Property list cannot be written as XML: the value of \"DateKey\" in item 1 holds a date "
                         "outside the years 1 to 9999");
    }
}

TEST(PropertyListTest, ReadingRefusesWhatHasNoValueKind) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">";
    struct Case {
        std::string data;
        const char* expectedPart;
    };
    // 4294967296 is 2^32; cut down to 32 bits it would quietly become 0, so it has to be refused.
    // The 1850 date is refused here although the writer accepts the very same moment, as OldKey in
    // IndependentReadersAcceptTheOutput shows: fewer dates can be read than written.
    const Case cases[] = {
        {"", "not a well-formed property list"},
        {"not a plist at all", "not a well-formed property list"},
        {head + "<array><integer>1</integer><true/></array></plist>", "item 2 holds a boolean"},
        {head + "<dict><key>K</key><data>AAEC</data></dict></plist>", "the value of \"K\" holds data"},
        {head + "<array><integer>4294967296</integer></array></plist>", "item 1 holds the integer 4294967296"},
        {head + "<array><date>1850-06-01T01:01:01Z</date></array></plist>", "item 1 holds a date outside"},
        {head + "<array><date>2100-01-01T00:00:00Z</date></array></plist>", "item 1 holds a date outside"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(propertyListFromData(c.data, &error).has_value()) << c.data;
        EXPECT_NE(error.find(c.expectedPart), std::string::npos) << error;
    }
    std::string error;
    // An array of bare texts is readable too; the items of a list need not be dictionaries.
    std::optional<Value> keys = propertyListFromData(
        head + "<array><string>PathKey</string><string>TitleKey</string></array></plist>", &error);
    ASSERT_TRUE(keys.has_value()) << error;
    EXPECT_EQ(*keys, Value(Value::List{Value("PathKey"), Value("TitleKey")}));
}

// JSON-style quoting of the few characters the reader script escapes.
std::string quotedForScript(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out.push_back(c);
        }
    }
    return out + "\"";
}

// What the reader script prints for a value: its kind and a text that identifies it exactly.
std::string scriptLine(const std::string& key, const Value& value) {
    char bits[16] = "";
    switch (value.kind()) {
    case Value::Kind::Text:
        return key + "\tstr\t" + quotedForScript(*value.text());
    case Value::Kind::Integer:
        return key + "\tint\t" + std::to_string(*value.integer());
    case Value::Kind::Float: {
        std::uint32_t pattern;
        // Copies the bits, since converting would give a number, not a pattern. 4032 becomes
        // 457c0000, the same digits the script gets by packing the float with its highest byte
        // first.
        std::memcpy(&pattern, value.floatNumber(), sizeof pattern);
        std::snprintf(bits, sizeof bits, "%08x", pattern);
        return key + "\tfloat32\t" + bits;
    }
    case Value::Kind::Date: {
        // Whole seconds since 1970, as calendar.timegm counts them. Rounding down matches what the
        // writer keeps, and dates before 1970 come out negative.
        const auto unix = floor<seconds>(*value.date()).time_since_epoch().count();
        return key + "\tdate\t" + std::to_string(unix);
    }
    default:
        // The script prints no such kind, so a record with a value of another kind fails the
        // comparison until both sides learn it.
        return key + "\tother";
    }
}

TEST(PropertyListTest, IndependentReadersAcceptTheOutput) {
    // Machines without these programs skip the test instead of failing it.
    if (!haveProgram("xmllint") || !haveProgram("python3")) GTEST_SKIP() << "xmllint or python3 missing";
    // The empty third record must still appear as an item. The second holds text that needs
    // escaping in a key as well as in values, and numbers at the edges of their range.
    const RecordList records{
        Record{{"TitleKey", "Title"}, {"PathKey", "Path"}},
        Record{{"TitleKey", "Rock & <Roll> ]]> \"quoted\""},
               {"PathKey", "/photos/Köln/IMG_0001.jpg"},
               {"Key & <more>", "a\rb\r\nc\td"},
               {"WidthKey", 4032.0f},
               {"RotationKey", 0.1f},
               {"TinyKey", std::numeric_limits<float>::denorm_min()},
               {"RatingKey", std::int32_t{-1}},
               {"DateKey", Value(utc(2024y / 5 / 1, seconds(45296)))},
               {"OldKey", Value(utc(1850y / 6 / 1, 3661s))},
               {"InfinityKey", std::numeric_limits<float>::infinity()}},
        Record{},
    };
    std::string error;
    std::optional<ByteBuffer> data = dataFromPropertyList(records, PropertyListFormat::XML_v1_0, &error);
    ASSERT_TRUE(data.has_value()) << error;

    TestSupport::TemporaryDirectory dir;
    const auto file = dir / "records.plist";
    TestSupport::writeFile(file, data->view());
    // With --noout xmllint prints only complaints, which 2>&1 brings into the failure message.
    TestSupport::CommandResult lint = runCommand("xmllint --noout " + shellQuoted(file.string()) + " 2>&1");
    EXPECT_EQ(lint.status, 0) << lint.output;

    // bool is tested before int because in Python a bool is an int as well. Python holds the
    // number as a double; packing it into 32 bits makes it comparable with the float that was
    // written. A closing parenthesis followed directly by a double quote would end this literal
    // early.
    const std::string script = R"(
import calendar, json, plistlib, struct, sys
items = plistlib.load(open(sys.argv[1], 'rb'))
print(len(items))
for item in items:
    for key, value in item.items():
        if isinstance(value, str): print(key, 'str', json.dumps(value, ensure_ascii=False), sep='\t')
        elif isinstance(value, bool): print(key, 'bool', sep='\t')
        elif isinstance(value, int): print(key, 'int', value, sep='\t')
        elif isinstance(value, float): print(key, 'float32', struct.pack('>f', value).hex(), sep='\t')
        else: print(key, 'date', calendar.timegm(value.timetuple()), sep='\t')
    print('--')
)";
    // The encoding is fixed so that printing Köln does not depend on the locale of the machine. A
    // Python traceback goes to the same output and is shown if the command fails.
    TestSupport::CommandResult read =
        runCommand("PYTHONIOENCODING=utf-8 python3 -c " + shellQuoted(script) + " " + shellQuoted(file.string()) +
                   " 2>&1");
    ASSERT_EQ(read.status, 0) << read.output;

    std::string expected = std::to_string(records.size()) + "\n";
    for (const Record& record : records) {
        // The script prints keys in the order of the file, so the writer must put them in the
        // order in which a Record is walked.
        for (const auto& [key, value] : record) expected += scriptLine(key, value) + "\n";
        expected += "--\n";
    }
    EXPECT_EQ(read.output, expected);
}

TEST(PropertyListTest, EmptyListIsACompleteDocument) {
    std::string error;
    std::optional<ByteBuffer> data = dataFromPropertyList(RecordList{}, PropertyListFormat::XML_v1_0, &error);
    ASSERT_TRUE(data.has_value()) << error;
    EXPECT_EQ(data->view().substr(0, 5), "<?xml");
    // An empty list is expected as a single empty-element tag, not as an opening and a closing
    // one.
    EXPECT_NE(data->view().find("<array/>"), std::string_view::npos) << data->view();
    EXPECT_NE(data->view().find("</plist>"), std::string_view::npos);
    std::optional<Value> back = propertyListFromData(data->view(), &error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(*back, Value(Value::List{}));
}

}  // namespace

namespace {

TEST(PropertyListTest, ReadsBinaryPropertyLists) {
    if (!haveProgram("python3")) GTEST_SKIP() << "python3 missing";
    // Python's writer stores 2.5 as a 64-bit double, and the reader has to bring it down to the
    // 32-bit float expected below. 2.5 is exact in both widths, so nothing is lost.
    TestSupport::CommandResult binary = runCommand(
        "python3 -c " + shellQuoted("import plistlib, sys; sys.stdout.buffer.write(plistlib.dumps("
                                    "['PathKey', -3, {'k': 2.5}], fmt=plistlib.FMT_BINARY))") +
        " 2>&1");
    ASSERT_EQ(binary.status, 0) << binary.output;
    // Standard error is mixed into the output, so a warning printed first would spoil the data;
    // this check shows that plainly before the reader is blamed.
    ASSERT_EQ(binary.output.substr(0, 6), "bplist");
    std::string error;
    std::optional<Value> back = propertyListFromData(binary.output, &error);
    ASSERT_TRUE(back.has_value()) << error;
    EXPECT_EQ(*back, Value(Value::List{Value("PathKey"), Value(std::int32_t{-3}), Value(Record{{"k", 2.5f}})}));
}

}  // namespace
