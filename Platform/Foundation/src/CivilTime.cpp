// Civil times: one strict reader of the date and time texts the sources meet, and their instants.
#include "Foundation/CivilTime.h"

#include <chrono>
#include <cstdint>
#include <ctime>

namespace Foundation {
namespace {

using namespace std::chrono;

// Reads date and time texts strictly into CivilTime fields and turns those into instants. A Cursor
// consumes the text from the front, and the parsers refuse whatever is left over. Ranges are
// checked after parsing and again before conversion, so fields filled in by hand are covered too.
// A recorded offset fixes the instant by itself; without one the process's time zone decides.
// Reading and validation share this limit of 840 minutes either way.
constexpr int kMostOffsetMinutes = 14 * 60;

// Reads a text from its start, each step taking what it matches or nothing.
class Cursor {
public:
    explicit Cursor(std::string_view text) : mText(text) {}

    bool done() const { return mText.empty(); }
    bool take(char c) {
        if (mText.empty() || mText.front() != c) return false;
        mText.remove_prefix(1);
        return true;
    }
    // Exactly count digits.
    bool number(std::size_t count, int& out) {
        // On failure nothing is consumed and out keeps its value: the text is shortened only once
        // all the digits have been checked.
        if (mText.size() < count) return false;
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = mText[i];
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        mText.remove_prefix(count);
        out = value;
        return true;
    }
    // The digits that follow, however many.
    std::string_view digits() {
        std::size_t count = 0;
        while (count < mText.size() && mText[count] >= '0' && mText[count] <= '9') ++count;
        const std::string_view taken = mText.substr(0, count);
        mText.remove_prefix(count);
        return taken;
    }

private:
    // The part not yet read. It only views the caller's characters, which must outlive the cursor.
    std::string_view mText;
};

std::optional<int> readOffset(Cursor& in) {
    if (in.take('Z')) return 0;
    int sign = 0;
    if (in.take('+'))
        sign = 1;
    else if (in.take('-'))
        sign = -1;
    else
        return std::nullopt;
    int hours = 0, minutes = 0;
    if (!in.number(2, hours)) return std::nullopt;
    // The colon is optional: "+0530" and "+05:30" read alike.
    in.take(':');
    if (!in.number(2, minutes) || minutes > 59) return std::nullopt;
    // The sign covers hours and minutes together: "-05:30" gives -(5 * 60 + 30) = -330.
    const int offset = sign * (hours * 60 + minutes);
    // Hours have no check of their own; the total decides, so "+14:00" passes and "+14:30", 870
    // minutes, does not.
    if (offset < -kMostOffsetMinutes || offset > kMostOffsetMinutes) return std::nullopt;
    return offset;
}

std::optional<int> fractionOf(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    int micro = 0;
    // Always six rounds, padding with zeros and dropping further digits without rounding: "5"
    // gives 500000, "1234567" gives 123456. The fixed count also keeps a long run of digits from
    // overflowing the int.
    for (std::size_t i = 0; i < 6; ++i) micro = micro * 10 + (i < digits.size() ? digits[i] - '0' : 0);
    return micro;
}

}  // namespace

std::optional<CivilTime> parseCivilTime(std::string_view text) {
    Cursor in(text);
    CivilTime time;
    if (!in.number(4, time.year)) return std::nullopt;
    // The first separator found must also follow the month: "2024-05-01" and "2024:05:01" are
    // read, "2024-05:01" is not.
    const char separator = in.take('-') ? '-' : in.take(':') ? ':' : '\0';
    if (separator == '\0' || !in.number(2, time.month) || !in.take(separator) || !in.number(2, time.day))
        return std::nullopt;
    // A date alone is accepted, but once the T or space is taken, hour and minute are required.
    if (in.take('T') || in.take(' ')) {
        time.hasTimeOfDay = true;
        if (!in.number(2, time.hour) || !in.take(':') || !in.number(2, time.minute)) return std::nullopt;
        if (in.take(':')) {
            if (!in.number(2, time.second)) return std::nullopt;
            if (in.take('.')) {
                const auto micro = fractionOf(in.digits());
                if (!micro) return std::nullopt;
                time.microsecond = *micro;
            }
        }
        // Whatever follows the time must be an offset; a text that ends here leaves offsetMinutes
        // empty, meaning local time.
        if (!in.done()) {
            time.offsetMinutes = readOffset(in);
            if (!time.offsetMinutes) return std::nullopt;
        }
    }
    if (!in.done() || !isValidCivilTime(time)) return std::nullopt;
    return time;
}

std::optional<int> parseUtcOffset(std::string_view text) {
    Cursor in(text);
    const auto offset = readOffset(in);
    // An empty text is done at once but has no offset, so it too gives nullopt.
    return in.done() ? offset : std::nullopt;
}

std::optional<int> parseSecondFraction(std::string_view text) {
    Cursor in(text);
    const auto micro = fractionOf(in.digits());
    return in.done() ? micro : std::nullopt;
}

bool isValidCivilTime(const CivilTime& time) {
    if (time.year < 1 || time.year > 9999 || time.month < 1 || time.month > 12 || time.day < 1) return false;
    const year_month_day date{year(time.year), month(static_cast<unsigned>(time.month)),
                              day(static_cast<unsigned>(time.day))};
    // Knows month lengths and leap years: 2024-02-29 passes, 2023-02-29 does not.
    if (!date.ok()) return false;
    if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0 ||
        time.second > 59 || time.microsecond < 0 || time.microsecond > 999'999)
        return false;
    return !time.offsetMinutes ||
           (*time.offsetMinutes >= -kMostOffsetMinutes && *time.offsetMinutes <= kMostOffsetMinutes);
}

std::optional<Date> instantOf(const CivilTime& time) {
    if (!isValidCivilTime(time)) return std::nullopt;
    const auto micro = microseconds(time.microsecond);
    if (time.offsetMinutes) {
        const year_month_day date{year(time.year), month(static_cast<unsigned>(time.month)),
                                  day(static_cast<unsigned>(time.day))};
        // The offset is subtracted to reach UTC: 10:00 at +02:00 becomes minutes(0 - 120) after 10
        // hours, which is 08:00.
        return Date(sys_days(date)) + hours(time.hour) + minutes(time.minute - *time.offsetMinutes) +
               seconds(time.second) + micro;
    }
    std::tm wall{};
    wall.tm_year = time.year - 1900;
    wall.tm_mon = time.month - 1;
    wall.tm_mday = time.day;
    wall.tm_hour = time.hour;
    wall.tm_min = time.minute;
    wall.tm_sec = time.second;
    wall.tm_isdst = -1;  // the zone's rules say whether summer time applied then
    wall.tm_wday = -1;   // left as it is only when mktime fails: -1 is also a second it may answer
    const std::time_t placed = std::mktime(&wall);
    // Both tests are needed: -1 is also the true answer for 1969-12-31 23:59:59 UTC, and then
    // mktime has set tm_wday to a real weekday.
    if (placed == static_cast<std::time_t>(-1) && wall.tm_wday == -1) return std::nullopt;
    // The fraction is added afterwards, since std::tm holds whole seconds only.
    return Date(seconds(static_cast<std::int64_t>(placed))) + micro;
}

std::optional<RecordedDate> recordedDateOf(const CivilTime& time) {
    const std::optional<Date> instant = instantOf(time);
    if (!instant) return std::nullopt;
    // An empty offset is passed on as it is, so that appendDateText later writes such a date with
    // the local offset.
    return RecordedDate{*instant, time.offsetMinutes};
}

}  // namespace Foundation
