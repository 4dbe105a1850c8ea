// Records and the text forms of values.
#include "Foundation/Value.h"

#include <charconv>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "TestSupport/HeapWatch.h"
#include "TestSupport/Environment.h"

namespace {

using namespace std::chrono;
using Foundation::Date;
using Foundation::Record;
using Foundation::Value;
using TestSupport::ScopedEnvironment;

// Checks the Record container and the Value type it holds: key order and replacement, equality,
// the typed accessors, and the text forms that description and appendDescription produce. The two
// helpers serve the tests: this one lists a record's keys in iteration order, which makes the
// order comparable, and utc builds an instant from calendar parts. The date tests depend on the TZ
// variable, which they set for one case at a time, while the last test counts allocations.
std::vector<std::string> keysOf(const Record& record) {
    std::vector<std::string> keys;
    for (const auto& entry : record) keys.push_back(entry.first);
    return keys;
}

// Adds the parts to midnight UTC of the given day, so the result does not depend on the local
// zone. Parts left out count as zero.
Date utc(year_month_day day, hours h = hours(0), minutes m = minutes(0), seconds s = seconds(0),
         microseconds us = microseconds(0)) {
    return Date(sys_days(day) + h + m + s + us);
}

TEST(RecordTest, KeepsInsertionOrderAndReplacesInPlace) {
    Record record;
    record.set("TitleKey", "a");
    record.set("PathKey", "/p");
    record.set("RatingKey", std::int32_t{3});
    // Setting a key again must change the value where it stands: PathKey stays second and the size
    // stays 3.
    record.set("PathKey", "/q");
    EXPECT_EQ(keysOf(record), (std::vector<std::string>{"TitleKey", "PathKey", "RatingKey"}));
    // ASSERT, because the next line dereferences the pointer; find returns null for a key that is
    // not there.
    ASSERT_NE(record.find("PathKey"), nullptr);
    EXPECT_EQ(*record.find("PathKey"), Value("/q"));
    EXPECT_EQ(record.find("WidthKey"), nullptr);
    EXPECT_FALSE(record.contains("WidthKey"));
    EXPECT_EQ(record.size(), 3u);
}

TEST(RecordTest, InitializerListWithARepeatedKeyKeepsTheFirstPlaceAndTheLastValue) {
    Record record{{"b", "1"}, {"a", "2"}, {"b", "3"}};
    EXPECT_EQ(keysOf(record), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(*record.find("b"), Value("3"));
}

// The unequal cases differ from the first record in one respect each: a value, a kind, the number
// of entries, or a key. The integer 2 and the float 2.0 are different values because their kinds
// differ. The last record has the same size, so comparing sizes alone would not tell it apart.
TEST(RecordTest, EqualityIgnoresKeyOrderButNotValuesOrKinds) {
    const Record ab{{"a", "1"}, {"b", std::int32_t{2}}};
    EXPECT_EQ(ab, (Record{{"b", std::int32_t{2}}, {"a", "1"}}));
    EXPECT_NE(ab, (Record{{"a", "1"}, {"b", std::int32_t{3}}}));
    EXPECT_NE(ab, (Record{{"a", "1"}, {"b", 2.0f}}));
    EXPECT_NE(ab, (Record{{"a", "1"}}));
    EXPECT_NE(ab, (Record{{"a", "1"}, {"c", std::int32_t{2}}}));
}

TEST(ValueTest, KindsAndAccessors) {
    EXPECT_EQ(Value("x").kind(), Value::Kind::Text);
    EXPECT_EQ(Value(1.5f).kind(), Value::Kind::Float);
    EXPECT_EQ(Value(std::int32_t{1}).kind(), Value::Kind::Integer);
    EXPECT_EQ(Value(Date()).kind(), Value::Kind::Date);
    EXPECT_EQ(Value(Value::List{}).kind(), Value::Kind::List);
    EXPECT_EQ(Value(Record{}).kind(), Value::Kind::Dictionary);
    Value number(std::int32_t{7});
    // An accessor for another kind returns null and does not convert: the integer 7 has no float
    // form here.
    EXPECT_EQ(number.text(), nullptr);
    EXPECT_EQ(number.floatNumber(), nullptr);
    ASSERT_NE(number.integer(), nullptr);
    EXPECT_EQ(*number.integer(), 7);
}

TEST(ValueTest, DescriptionOfTextsNumbersAndCollections) {
    struct Case {
        Value value;
        std::string expected;
    };
    // Lists put ", " between items, whereas dictionaries end each entry with "; ", the last one
    // too, hence "{k = v; n = 2; }". Floats take the shortest form, so 4032.0f shows no decimal
    // point and looks like an integer.
    const Case cases[] = {
        {Value(""), ""},
        {Value("Köln, 2024"), "Köln, 2024"},
        {Value(std::string("caf\xE9\xFF.jpg")), "caf\xE9\xFF.jpg"},  // not UTF-8: kept byte for byte
        {Value(std::int32_t{0}), "0"},
        {Value(std::int32_t{-7}), "-7"},
        {Value(std::numeric_limits<std::int32_t>::min()), "-2147483648"},
        {Value(std::numeric_limits<std::int32_t>::max()), "2147483647"},
        {Value(4032.0f), "4032"},
        {Value(0.5f), "0.5"},
        {Value(0.1f), "0.1"},
        {Value(-2.25f), "-2.25"},
        {Value(270.0f), "270"},
        {Value(1e10f), "1e+10"},
        {Value(std::numeric_limits<float>::max()), "3.4028235e+38"},
        {Value(Value::List{}), "()"},
        {Value(Value::List{Value("a"), Value(std::int32_t{1}), Value(0.5f)}), "(a, 1, 0.5)"},
        {Value(Record{}), "{}"},
        {Value(Record{{"k", "v"}, {"n", std::int32_t{2}}}), "{k = v; n = 2; }"},
        {Value(Value::List{Value(Value::List{Value("x")}), Value(Record{{"a", "b"}})}), "((x), {a = b; })"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.description(), c.expected);
        // Appending must keep what the string already holds, which nested collections rely on when
        // they are written into one string.
        std::string appended = "prefix:";
        c.value.appendDescription(appended);
        EXPECT_EQ(appended, "prefix:" + c.expected);
    }
}

// Walks the bit patterns from 1 up to just below 0x7F800000, the pattern of infinity, so neither
// zero nor infinity nor NaN occurs. The step of 1000003 gives 2140 patterns, each tried with both
// signs.
TEST(ValueTest, FloatTextReadsBackAsTheSameFloat) {
    // A spread of bit patterns: normal, subnormal, large and small magnitudes of both signs.
    for (std::uint32_t bits = 1; bits < 0x7F800000u; bits += 0x000F4243u) {
        for (std::uint32_t sign : {0u, 0x80000000u}) {
            std::uint32_t pattern = bits | sign;
            float number;
            // Copying the bytes turns the pattern into a float without breaking the aliasing
            // rules, as a pointer cast would.
            std::memcpy(&number, &pattern, sizeof number);
            const std::string text = Foundation::describeFloat(number);
            float back = 0;
            auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
            ASSERT_EQ(ec, std::errc()) << text;
            // The whole text must be consumed; otherwise a number followed by stray characters
            // would pass.
            ASSERT_EQ(end, text.data() + text.size()) << text;
            ASSERT_EQ(back, number) << text;
        }
    }
}

TEST(ValueTest, DateDescriptionInTheLocalZone) {
    struct Case {
        const char* zone;
        Date instant;
        const char* expected;
    };
    // The local time is the instant plus the offset: 12:00 UTC at -03:30 is 08:30. The fraction
    // has up to six digits without trailing zeros, so 120000 microseconds give ".12" and 123 give
    // ".000123", and it is left out when zero.
    const Case cases[] = {
        {"UTC", utc(2024y / 5 / 1, 12h, 34min, 56s), "2024-05-01T12:34:56+00:00"},
        {"Europe/Berlin", utc(2024y / 5 / 1, 12h, 34min, 56s), "2024-05-01T14:34:56+02:00"},
        {"Europe/Berlin", utc(2024y / 1 / 15, 8h), "2024-01-15T09:00:00+01:00"},
        // 02:30 happens twice in Berlin on 2024-10-27; the offset tells the two apart.
        {"Europe/Berlin", utc(2024y / 10 / 27, 0h, 30min), "2024-10-27T02:30:00+02:00"},
        {"Europe/Berlin", utc(2024y / 10 / 27, 1h, 30min), "2024-10-27T02:30:00+01:00"},
        {"Asia/Kolkata", utc(2024y / 5 / 1), "2024-05-01T05:30:00+05:30"},
        {"America/St_Johns", utc(2024y / 1 / 15, 12h), "2024-01-15T08:30:00-03:30"},
        {"UTC", utc(2024y / 5 / 1, 12h, 34min, 56s, 500000us), "2024-05-01T12:34:56.5+00:00"},
        {"UTC", utc(2024y / 5 / 1, 12h, 34min, 56s, 120000us), "2024-05-01T12:34:56.12+00:00"},
        {"UTC", utc(2024y / 5 / 1, 12h, 34min, 56s, 123us), "2024-05-01T12:34:56.000123+00:00"},
        // Before 1970 the fraction still counts forward from the whole second before.
        {"UTC", utc(1970y / 1 / 1) - 750000us, "1969-12-31T23:59:59.25+00:00"},
        // Berlin's local mean time was +00:53:28: shown at +00:53, naming the same instant.
        {"Europe/Berlin", utc(1880y / 1 / 1), "1880-01-01T00:53:00+00:53"},
    };
    for (const Case& c : cases) {
        // The zone is set for this pass of the loop only, so both descriptions below must be made
        // while this object lives.
        ScopedEnvironment zone("TZ", std::string(c.zone));
        EXPECT_EQ(Foundation::describeDate(c.instant), c.expected) << c.zone;
        EXPECT_EQ(Value(c.instant).description(), c.expected) << c.zone;
    }
}

TEST(ValueTest, ADateKeepsTheOffsetItWasRecordedAt) {
    const Date instant = utc(2024y / 5 / 1, 4h, 12min, 30s);
    // The offset is in minutes, so 120 stands for +02:00. It is kept beside the instant and does
    // not shift it, as the check of date() shows.
    const Value recorded(Foundation::RecordedDate{instant, 120});
    EXPECT_EQ(recorded.kind(), Value::Kind::Date);
    ASSERT_NE(recorded.date(), nullptr);
    EXPECT_EQ(*recorded.date(), instant);
    ASSERT_NE(recorded.recordedDate(), nullptr);
    EXPECT_EQ(recorded.recordedDate()->offsetMinutes, 120);
    // The same instant at another offset has another text form: it is another value.
    EXPECT_NE(recorded, Value(instant));
    EXPECT_NE(recorded, Value(Foundation::RecordedDate{instant, 60}));
    // A RecordedDate without an offset equals the plain date, so only an offset that was given
    // sets two values apart.
    EXPECT_EQ(Value(instant), Value(Foundation::RecordedDate{instant}));
    EXPECT_EQ(Value("x").recordedDate(), nullptr);
}

TEST(ValueTest, AppendingATextAllocatesNothingWhenThereIsRoom) {
    const Value text("a title that is longer than any small-string buffer");
    std::string out;
    out.reserve(256);
    // The long text and the reserved string exist before counting starts. The two number values
    // are built while it runs, so neither building nor writing them may allocate.
    TestSupport::AllocationCounter counter;
    text.appendDescription(out);
    Value(std::int32_t{-12345}).appendDescription(out);
    Value(0.25f).appendDescription(out);
    EXPECT_EQ(counter.count(), 0u);
    // Nothing is put between the appended parts, so -12345 and 0.25 run together.
    EXPECT_EQ(out, "a title that is longer than any small-string buffer-123450.25");
}

}  // namespace
