// The date text form: one date at a time, the writer that caches offsets by hour, and years that
// RFC 3339 cannot write.
#include "Foundation/DateText.h"

#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport/Environment.h"

namespace {

using namespace std::chrono;
using Foundation::Date;
using TestSupport::ScopedEnvironment;

Date utc(year_month_day day, hours h = hours(0), minutes m = minutes(0), seconds s = seconds(0)) {
    return Date(sys_days(day) + h + m + s);
}

std::string once(Date date) {
    std::string out;
    Foundation::appendDateText(out, date);
    return out;
}

std::string written(Foundation::DateTextWriter& writer, Foundation::RecordedDate date) {
    std::string out;
    writer.append(out, date);
    return out;
}

std::string written(Foundation::DateTextWriter& writer, Date date) { return written(writer, Foundation::RecordedDate{date}); }

std::string once(Foundation::RecordedDate date) {
    std::string out;
    Foundation::appendDateText(out, date);
    return out;
}

TEST(DateTextTest, OffsetsChangeAtTheInstantOfTheZonesTransitions) {
    struct Case {
        const char* zone;
        Date instant;
        const char* expected;
    };
    const Case cases[] = {
        // Berlin changes on the hour of UTC.
        {"Europe/Berlin", utc(2024y / 3 / 31, 0h, 59min, 59s), "2024-03-31T01:59:59+01:00"},
        {"Europe/Berlin", utc(2024y / 3 / 31, 1h), "2024-03-31T03:00:00+02:00"},
        {"Europe/Berlin", utc(2024y / 10 / 27, 0h, 59min, 59s), "2024-10-27T02:59:59+02:00"},
        {"Europe/Berlin", utc(2024y / 10 / 27, 1h), "2024-10-27T02:00:00+01:00"},
        // St. John's changes at half past an hour of UTC.
        {"America/St_Johns", utc(2024y / 3 / 10, 5h, 29min, 59s), "2024-03-10T01:59:59-03:30"},
        {"America/St_Johns", utc(2024y / 3 / 10, 5h, 30min), "2024-03-10T03:00:00-02:30"},
        {"America/St_Johns", utc(2024y / 11 / 3, 4h, 29min, 59s), "2024-11-03T01:59:59-02:30"},
        {"America/St_Johns", utc(2024y / 11 / 3, 4h, 30min), "2024-11-03T01:00:00-03:30"},
        // Lord Howe Island moves by half an hour.
        {"Australia/Lord_Howe", utc(2024y / 10 / 5, 15h, 29min, 59s), "2024-10-06T01:59:59+10:30"},
        {"Australia/Lord_Howe", utc(2024y / 10 / 5, 15h, 30min), "2024-10-06T02:30:00+11:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.expected);
        const ScopedEnvironment zone("TZ", std::string(c.zone));
        EXPECT_EQ(once(c.instant), c.expected);
        Foundation::DateTextWriter writer;
        // The hour before and the hour after first, so that the writer has both cached.
        EXPECT_EQ(written(writer, c.instant - hours(1)), once(c.instant - hours(1)));
        EXPECT_EQ(written(writer, c.instant + hours(1)), once(c.instant + hours(1)));
        EXPECT_EQ(written(writer, c.instant), c.expected);
    }
}

TEST(DateTextTest, WriterGivesTheTextsOfSingleDatesAcrossTransitions) {
    // Every seven minutes over the days around each change, forward and backward through one writer,
    // and dates 256 hours apart, which share a slot of its cache, across a change.
    struct Zone {
        const char* name;
        std::vector<Date> changes;
    };
    const Zone zones[] = {
        {"Europe/Berlin", {utc(2024y / 3 / 31, 1h), utc(2024y / 10 / 27, 1h)}},
        {"America/St_Johns", {utc(2024y / 3 / 10, 5h, 30min), utc(2024y / 11 / 3, 4h, 30min)}},
        {"Australia/Lord_Howe", {utc(2024y / 4 / 6, 15h), utc(2024y / 10 / 5, 15h, 30min)}},
        {"Asia/Kolkata", {utc(2024y / 5 / 1)}},
    };
    for (const Zone& z : zones) {
        SCOPED_TRACE(z.name);
        const ScopedEnvironment zone("TZ", std::string(z.name));
        std::vector<Date> dates;
        for (const Date change : z.changes) {
            for (Date d = change - hours(30); d < change + hours(30); d += minutes(7) + seconds(13)) dates.push_back(d);
            for (Date d = change + hours(30); d > change - hours(30); d -= minutes(7)) dates.push_back(d);
            for (int k = -3; k <= 3; ++k) dates.push_back(change + hours(256 * k) - minutes(1));
        }
        Foundation::DateTextWriter writer;
        std::size_t differing = 0;
        for (const Date date : dates) {
            if (written(writer, date) != once(date)) {
                ADD_FAILURE() << once(date) << " written as " << written(writer, date);
                if (++differing == 5) break;
            }
        }
    }
}

TEST(DateTextTest, YearsOutsideRFC3339TakeTheExpandedForm) {
    struct Case {
        const char* zone;
        Date instant;
        const char* expected;
    };
    const Case cases[] = {
        {"UTC", utc(0y / 1 / 1), "0000-01-01T00:00:00+00:00"},
        {"UTC", utc(9999y / 12 / 31, 23h, 59min, 59s), "9999-12-31T23:59:59+00:00"},
        {"UTC", utc(0y / 1 / 1) - seconds(1), "-000001-12-31T23:59:59+00:00"},
        {"UTC", utc(10000y / 1 / 1), "+010000-01-01T00:00:00+00:00"},
        {"UTC", utc(-2024y / 5 / 1, 12h) + microseconds(250000), "-002024-05-01T12:00:00.25+00:00"},
        // The year is the local one: the same instant can lie on either side of the bound.
        {"Europe/Berlin", utc(9999y / 12 / 31, 23h, 30min), "+010000-01-01T00:30:00+01:00"},
        {"America/New_York", utc(10000y / 1 / 1, 3h), "9999-12-31T22:00:00-05:00"},
        {"UTC", Date::max(), "+294247-01-10T04:00:54.775807+00:00"},
        {"UTC", Date::min(), "-290308-12-21T19:59:05.224192+00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.expected);
        const ScopedEnvironment zone("TZ", std::string(c.zone));
        EXPECT_EQ(once(c.instant), c.expected);
        Foundation::DateTextWriter writer;
        EXPECT_EQ(written(writer, c.instant), c.expected);
    }
}

// A photo's own offset names the time its photographer saw, whatever zone the export runs in.
TEST(DateTextTest, ARecordedOffsetIsShownWhateverTheZone) {
    using Foundation::RecordedDate;
    const Date taken = utc(2024y / 5 / 1, 4h, 12min, 30s) + 500ms;
    struct Case {
        const char* zone;
        RecordedDate date;
        const char* expected;
    };
    const Case cases[] = {
        {"UTC", {taken, 120}, "2024-05-01T06:12:30.5+02:00"},
        {"America/New_York", {taken, 120}, "2024-05-01T06:12:30.5+02:00"},
        {"America/New_York", {taken, -330}, "2024-04-30T22:42:30.5-05:30"},
        {"America/New_York", {taken, 0}, "2024-05-01T04:12:30.5+00:00"},
        {"America/New_York", {taken}, "2024-05-01T00:12:30.5-04:00"},
        {"UTC", {utc(2024y / 12 / 31, 23h, 30min), 14 * 60}, "2025-01-01T13:30:00+14:00"},
        {"UTC", {utc(2024y / 5 / 1), 23 * 60 + 59}, "2024-05-01T23:59:00+23:59"},
        // Past what RFC 3339 can write: the local time, as for a date without an offset.
        {"Europe/Berlin", {utc(2024y / 5 / 1), 24 * 60}, "2024-05-01T02:00:00+02:00"},
        {"UTC", {utc(9999y / 12 / 31, 23h, 30min), 60}, "+010000-01-01T00:30:00+01:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.expected);
        const ScopedEnvironment zone("TZ", std::string(c.zone));
        EXPECT_EQ(once(c.date), c.expected);
        EXPECT_EQ(Foundation::Value(c.date).description(), c.expected);
        // The writer's cache of hours holds texts of hours in whatever offset they were shown at:
        // the same instant at the local offset first, and one that shows the same hour at another.
        Foundation::DateTextWriter writer;
        EXPECT_EQ(written(writer, c.date.instant), once(c.date.instant));
        EXPECT_EQ(written(writer, RecordedDate{c.date.instant + hours(3), c.date.offsetMinutes.value_or(0) - 180}),
                  once(RecordedDate{c.date.instant + hours(3), c.date.offsetMinutes.value_or(0) - 180}));
        EXPECT_EQ(written(writer, c.date), c.expected);
    }
}

}  // namespace
