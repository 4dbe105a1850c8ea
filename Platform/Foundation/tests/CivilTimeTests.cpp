// Civil times: every form the reader accepts, every text it refuses, the offset and fraction texts of
// their own, and the instants at an offset and in a local zone.
#include "Foundation/CivilTime.h"

#include <chrono>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "TestSupport/Environment.h"

namespace {

using namespace std::chrono;
using Foundation::CivilTime;
using Foundation::Date;

// Checks the reading of civil times in three stages: text to fields, fields to validity, and
// fields to an instant. The helpers build expected values field by field or from calendar
// arithmetic, so that the expectations do not pass through the reader under test. Tables of
// accepted and refused texts mark the borders of the format, and offsets and second fractions are
// also read alone. The instant tests set TZ, because a time without an offset depends on the local
// zone.
CivilTime dateOnly(int year, int month, int day) {
    CivilTime time;
    time.year = year;
    time.month = month;
    time.day = day;
    return time;
}

CivilTime timed(int year, int month, int day, int hour, int minute, int second = 0, int microsecond = 0,
                std::optional<int> offsetMinutes = std::nullopt) {
    CivilTime time = dateOnly(year, month, day);
    time.hour = hour;
    time.minute = minute;
    time.second = second;
    time.microsecond = microsecond;
    time.offsetMinutes = offsetMinutes;
    // Set for midnight too, so "2024-05-01T00:00:00" stays distinct from the bare date although
    // all their numbers agree.
    time.hasTimeOfDay = true;
    return time;
}

// Plain calendar arithmetic that does not look at TZ, which makes it an independent measure for
// the zone conversions.
Date utc(year_month_day date, int hour, int minute, int second, int microsecond = 0) {
    return Date(sys_days(date)) + hours(hour) + minutes(minute) + seconds(second) + microseconds(microsecond);
}

// Gives failures a readable form, and puts a refusal and a time into the same comparison.
std::string described(const std::optional<CivilTime>& time) {
    if (!time) return "refused";
    std::string text = std::to_string(time->year) + "-" + std::to_string(time->month) + "-" + std::to_string(time->day);
    if (time->hasTimeOfDay)
        text += " " + std::to_string(time->hour) + ":" + std::to_string(time->minute) + ":" +
                std::to_string(time->second) + "." + std::to_string(time->microsecond);
    // An offset of 0 is printed as " at 0", so a time marked as UTC can be told from one that has
    // no offset.
    if (time->offsetMinutes) text += " at " + std::to_string(*time->offsetMinutes);
    return text;
}

TEST(CivilTime, ReadsEveryFormTheSourcesWrite) {
    struct Case {
        const char* text;
        CivilTime time;
    };
    // The digits of a fraction count from the left: ".5" is 500000 microseconds and ".000250" is
    // 250. The sign of an offset covers its minutes as well, so "-0930" is -(9 * 60 + 30) = -570.
    // "-00:00" is a known offset of 0, not a missing one.
    const Case cases[] = {
        {"2024:05:01 14:34:56", timed(2024, 5, 1, 14, 34, 56)},          // Exif
        {"2024:05:01T14:34:56", timed(2024, 5, 1, 14, 34, 56)},
        {"2024-05-01T14:34:56", timed(2024, 5, 1, 14, 34, 56)},          // ISO 8601, digiKam's SQLite
        {"2024-05-01 14:34:56", timed(2024, 5, 1, 14, 34, 56)},          // a server's DATETIME
        {"2024-05-01T14:34", timed(2024, 5, 1, 14, 34)},
        {"2024-05-01T14:34:56.5", timed(2024, 5, 1, 14, 34, 56, 500000)},
        {"2024-05-01T14:34:56.000250", timed(2024, 5, 1, 14, 34, 56, 250)},
        {"2024-05-01T14:34:56.123456789", timed(2024, 5, 1, 14, 34, 56, 123456)},  // cut at the microsecond
        {"2024-05-01T14:34:56Z", timed(2024, 5, 1, 14, 34, 56, 0, 0)},
        {"2024-05-01T14:34:56+02:00", timed(2024, 5, 1, 14, 34, 56, 0, 120)},
        {"2024-05-01T14:34:56-0930", timed(2024, 5, 1, 14, 34, 56, 0, -570)},
        {"2024-05-01T14:34:56-00:00", timed(2024, 5, 1, 14, 34, 56, 0, 0)},
        {"2024-05-01T14:34+05:45", timed(2024, 5, 1, 14, 34, 0, 0, 345)},
        {"2024:05:01 14:34:56.25+01:00", timed(2024, 5, 1, 14, 34, 56, 250000, 60)},
        {"2024-05-01T00:00:00+14:00", timed(2024, 5, 1, 0, 0, 0, 0, 840)},
        {"2024-05-01T00:00:00-14:00", timed(2024, 5, 1, 0, 0, 0, 0, -840)},
        {"2024-05-01T23:59:59", timed(2024, 5, 1, 23, 59, 59)},
        {"2024-05-01", dateOnly(2024, 5, 1)},
        {"2024:05:01", dateOnly(2024, 5, 1)},
        {"2024-02-29T10:00:00", timed(2024, 2, 29, 10, 0)},              // a leap year
        {"2000-02-29", dateOnly(2000, 2, 29)},                           // divisible by 400
        {"2024-04-30T10:00:00Z", timed(2024, 4, 30, 10, 0, 0, 0, 0)},
        {"2024-12-31T10:00:00", timed(2024, 12, 31, 10, 0)},
        {"0001-01-01T00:00:00", timed(1, 1, 1, 0, 0)},
        {"9999-12-31T23:59:59.999999", timed(9999, 12, 31, 23, 59, 59, 999999)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto got = Foundation::parseCivilTime(c.text);
        // The described form comes first because it shows which field differs; the comparison
        // after it covers the values themselves.
        EXPECT_EQ(described(got), described(c.time));
        EXPECT_EQ(got, c.time);
    }
}

TEST(CivilTime, RefusesEveryTextThatNamesNoMoment) {
    const char* const refused[] = {
        // Days past their month's end, which a lenient reader rolls into the next month.
        "2024-02-31 10:00:00", "2024-04-31T10:00:00Z", "2024-06-31", "2024-02-30",
        // February 29 outside leap years.
        "2023-02-29T10:00:00", "1900-02-29", "2100-02-29 00:00:00",
        // Fields out of range; a leap second has no instant of its own.
        "2024-05-01T24:00:00", "2024-05-01T10:60:00", "2024-05-01T10:00:60", "2024-00-10", "2024-13-01T00:00:00",
        "2024-05-00", "2024-05-32", "0000-01-01T00:00:00", "0000-00-00 00:00:00", "0000:00:00 00:00:00",
        // Offsets beyond ±14:00, or with minutes out of range.
        "2024-05-01T10:00:00+25:00", "2024-05-01T10:00:00+14:01", "2024-05-01T10:00:00-14:01",
        "2024-05-01T10:00:00+1500", "2024-05-01T10:00:00+02:60",
        // Trailing text.
        "2024-05-01T10:00:00 junk", "2024-05-01T10:00:00Zjunk", "2024-05-01T10:00:00+02:00:00", "2024-05-01 ",
        "2024-05-01X", "2024-05-01Z", "2024-05-01T10:00:00.5.5", "2024-05-01T10:00.5",
        // Missing digits or separators.
        "202-05-01", "2024-5-01", "2024-05-1", "2024-05-01T1:00", "2024-05-01T10:0", "2024-05-01T10:00:0",
        "2024-05-01T10", "2024-05-01T", "2024-05-01T10:00:00.", "2024-05-01T10:00:00+2:00",
        "2024-05-01T10:00:00+02:0", "2024-05-01T10:00:00+02", "2024-05-01T10:00:00+", "20240501T100000",
        // Separators of neither form, or mixed.
        "2024:05-01", "2024-05:01", "2024/05/01", "2024-05-01t10:00:00", "2024-05-01_10:00:00",
        "2024-05-01T10-00-00", "01.05.2024 10:00",
        // Not a date at all; reduced precisions are their reader's own.
        "", " ", "    :  :     :  :  ", "yesterday", "2024", "2024-05", " 2024-05-01",
    };
    for (const char* text : refused) {
        SCOPED_TRACE(text);
        // If a text is wrongly accepted, the failure shows the fields that were read from it.
        EXPECT_EQ(described(Foundation::parseCivilTime(text)), "refused");
    }
}

TEST(CivilTime, OffsetAndFractionTextsOfTheirOwn) {
    // Empty braces stand for a refusal. The limit of 14 hours is inclusive: "+14:00" gives 840,
    // one minute more gives nothing. A sign is required unless the text is "Z", and surrounding
    // blanks are not skipped.
    const std::pair<const char*, std::optional<int>> offsets[] = {
        {"Z", 0},           {"+02:00", 120},   {"-09:30", -570},  {"+0545", 345},   {"+14:00", 840},
        {"-14:00", -840},   {"+14:01", {}},    {"+25:00", {}},    {"+02:60", {}},   {"02:00", {}},
        {"+2:00", {}},      {"+02:00 ", {}},   {"   :  ", {}},    {"", {}},         {"z", {}},
    };
    for (const auto& [text, minutes] : offsets) EXPECT_EQ(Foundation::parseUtcOffset(text), minutes) << text;

    // Short fractions are filled up with zeros and long ones cut, not rounded: "5" gives 500000,
    // "1234567" gives 123456, and "999999999" stays at 999999 and does not carry into the next
    // second.
    const std::pair<const char*, std::optional<int>> fractions[] = {
        {"5", 500000}, {"123", 123000}, {"000001", 1}, {"1234567", 123456}, {"999999999", 999999},
        {"", {}},      {"12a", {}},     {" 12", {}},   {"-1", {}},          {".5", {}},
    };
    for (const auto& [text, micro] : fractions) EXPECT_EQ(Foundation::parseSecondFraction(text), micro) << text;
}

TEST(CivilTime, InstantsAtTheirOffsetOrInTheLocalZone) {
    struct Case {
        const char* zone;
        const char* text;
        Date instant;
    };
    // An offset in the text overrides the zone: 10:20:30 at -01:30 is 11:50:30 UTC even in New
    // York. Without one the zone decides, with its summer time, and a bare date means local
    // midnight, 05:00 UTC in a New York winter. At the far ends the instant leaves the years 1 to
    // 9999: the last moment at -14:00 falls on January 1 of year 10000.
    const Case cases[] = {
        {"America/New_York", "2024-07-14T10:20:30", utc(2024y / 7 / 14, 14, 20, 30)},  // summer time, UTC-4
        {"America/New_York", "2024-01-14 10:20:30", utc(2024y / 1 / 14, 15, 20, 30)},  // winter, UTC-5
        {"America/New_York", "2024-01-14T10:20:30.25", utc(2024y / 1 / 14, 15, 20, 30, 250000)},
        {"America/New_York", "2024-01-14", utc(2024y / 1 / 14, 5, 0, 0)},
        {"America/New_York", "2024-01-14T10:20:30Z", utc(2024y / 1 / 14, 10, 20, 30)},
        {"America/New_York", "2024-01-14T10:20:30+02:00", utc(2024y / 1 / 14, 8, 20, 30)},
        {"America/New_York", "2024-01-14T10:20:30-0130", utc(2024y / 1 / 14, 11, 50, 30)},
        {"Australia/Lord_Howe", "2024-01-14T10:00:00", utc(2024y / 1 / 13, 23, 0, 0)},  // UTC+11 in summer
        // The one second before 1970 is mktime's answer for a failure too.
        {"UTC", "1969-12-31T23:59:59", utc(1969y / 12 / 31, 23, 59, 59)},
        {"UTC", "1969-12-31T23:59:59.5", utc(1969y / 12 / 31, 23, 59, 59, 500000)},
        // The first and last civil times, at the offsets farthest from UTC.
        {"UTC", "0001-01-01T00:00:00+14:00", utc(0y / 12 / 31, 10, 0, 0)},
        {"UTC", "9999-12-31T23:59:59.999999-14:00", utc(10000y / 1 / 1, 13, 59, 59, 999999)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.text);
        // Has to be in place before instantOf is called, since that is where a time without an
        // offset meets the local zone.
        const TestSupport::ScopedEnvironment zone("TZ", std::string(c.zone));
        const auto time = Foundation::parseCivilTime(c.text);
        // Stops the test here, because the lines below dereference the result.
        ASSERT_TRUE(time);
        EXPECT_EQ(Foundation::instantOf(*time), c.instant);
        // The same instant as a date that keeps the offset the text gives, or none.
        EXPECT_EQ(Foundation::recordedDateOf(*time), (Foundation::RecordedDate{c.instant, time->offsetMinutes}));
    }
}

TEST(CivilTime, FieldsOutOfRangeHaveNoInstant) {
    // Built by hand, since the reader would refuse such texts and these fields would not reach
    // instantOf. Each case breaks one bound, for example 841 = 14 * 60 + 1 minutes. Some carry an
    // offset and some do not, so both ways to an instant are covered.
    const std::pair<const char*, CivilTime> cases[] = {
        {"year 0", timed(0, 1, 1, 0, 0, 0, 0, 0)},
        {"year 10000", timed(10000, 1, 1, 0, 0, 0, 0, 0)},
        {"month 13", timed(2024, 13, 1, 0, 0, 0, 0, 0)},
        {"April 31", timed(2024, 4, 31, 0, 0, 0, 0, 0)},
        {"day -1", dateOnly(2024, 1, -1)},
        {"hour 24", timed(2024, 1, 1, 24, 0)},
        {"minute -1", timed(2024, 1, 1, 0, -1)},
        {"second 60", timed(2024, 1, 1, 0, 0, 60, 0, 0)},
        {"a million microseconds", timed(2024, 1, 1, 0, 0, 0, 1'000'000, 0)},
        {"offset +14:01", timed(2024, 1, 1, 0, 0, 0, 0, 841)},
        {"offset -15:00", timed(2024, 1, 1, 0, 0, 0, 0, -900)},
    };
    // A fixed zone for the cases without an offset, such as hour 24, which would otherwise depend
    // on the machine.
    const TestSupport::ScopedEnvironment zone("TZ", std::string("UTC"));
    for (const auto& [name, time] : cases) {
        SCOPED_TRACE(name);
        // Both answers must agree: what is not valid has no instant, and is not rolled over into
        // the next day or month.
        EXPECT_FALSE(Foundation::isValidCivilTime(time));
        EXPECT_EQ(Foundation::instantOf(time), std::nullopt);
    }
    // The counterpart at the upper bounds: February 29 of a leap year, the last microsecond of a
    // day and an offset of exactly -14 * 60 are all still valid.
    EXPECT_TRUE(Foundation::isValidCivilTime(timed(2024, 2, 29, 23, 59, 59, 999'999, -840)));
}

}  // namespace
