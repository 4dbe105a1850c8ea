// RFC 3339 texts of dates, written digit by digit, at their recorded offsets or with the local offset
// looked up once per hour.
#include "Foundation/DateText.h"

#include "Foundation/CivilTime.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>

namespace Foundation {

namespace {

constexpr std::int64_t kSecondsPerHour = 3600;
constexpr std::int64_t kSecondsPerDay = 86400;
// Days from the epoch that std::chrono's calendar holds (its years end at ±32767), with room to spare.
constexpr std::int64_t kCalendarDays = 11'000'000;

constexpr std::int64_t floorDivide(std::int64_t number, std::int64_t divisor) {
    const std::int64_t quotient = number / divisor;
    return number % divisor < 0 ? quotient - 1 : quotient;
}

// The zone's offset at an instant, in whole minutes: RFC 3339 offsets have no seconds.
std::int32_t localOffset(std::int64_t unixSeconds) {
    const auto t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (localtime_r(&t, &local) == nullptr) return 0;
    return static_cast<std::int32_t>(local.tm_gmtoff - local.tm_gmtoff % 60);
}

// Writes number with at least width digits from at; answers the end.
char* putDigits(char* at, std::uint64_t number, int width) {
    int digits = 1;
    for (std::uint64_t rest = number / 10; rest > 0; rest /= 10) ++digits;
    if (digits < width) digits = width;
    for (char* p = at + digits; p != at; number /= 10) *--p = static_cast<char>('0' + number % 10);
    return at + digits;
}

char* putTwoDigits(char* at, unsigned number) {
    at[0] = static_cast<char>('0' + number / 10);
    at[1] = static_cast<char>('0' + number % 10);
    return at + 2;
}

// The fields of a local time; Date's farthest years still fit an int.
CivilTime civilTime(std::int64_t localSeconds) {
    const std::int64_t day = floorDivide(localSeconds, kSecondsPerDay);
    const auto secondOfDay = static_cast<int>(localSeconds - day * kSecondsPerDay);
    CivilTime civil;
    if (day < -kCalendarDays || day > kCalendarDays) {
        // Far beyond any photo's date: the C library's calendar reaches where std::chrono's stops.
        const auto t = static_cast<std::time_t>(localSeconds);
        std::tm fields{};
        gmtime_r(&t, &fields);
        civil.year = fields.tm_year + 1900;
        civil.month = fields.tm_mon + 1;
        civil.day = fields.tm_mday;
    } else {
        const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{day}}};
        civil.year = static_cast<int>(date.year());
        civil.month = static_cast<int>(static_cast<unsigned>(date.month()));
        civil.day = static_cast<int>(static_cast<unsigned>(date.day()));
    }
    civil.hour = secondOfDay / 3600;
    civil.minute = secondOfDay / 60 % 60;
    civil.second = secondOfDay % 60;
    civil.hasTimeOfDay = true;
    return civil;
}

// Writes "YYYY-MM-DDTHH:" for an hour of local time (hours since the epoch, counted in local time).
char* putDateAndHour(char* at, std::int64_t localHour) {
    const CivilTime local = civilTime(localHour * kSecondsPerHour);
    if (local.year >= 0 && local.year <= 9999) {
        at = putTwoDigits(at, static_cast<unsigned>(local.year / 100));
        at = putTwoDigits(at, static_cast<unsigned>(local.year % 100));
    } else {
        *at++ = local.year < 0 ? '-' : '+';
        at = putDigits(at, static_cast<std::uint64_t>(std::llabs(local.year)), 6);
    }
    *at++ = '-';
    at = putTwoDigits(at, static_cast<unsigned>(local.month));
    *at++ = '-';
    at = putTwoDigits(at, static_cast<unsigned>(local.day));
    *at++ = 'T';
    at = putTwoDigits(at, static_cast<unsigned>(local.hour));
    *at++ = ':';
    return at;
}

// Writes "MM:SS", the fraction when the instant has one, and the offset.
char* putMinuteToOffset(char* at, Date date, unsigned secondOfHour, std::int32_t offset) {
    at = putTwoDigits(at, secondOfHour / 60);
    *at++ = ':';
    at = putTwoDigits(at, secondOfHour % 60);
    // Counted forward from the whole second before, for instants before 1970 too.
    std::int64_t micros = date.time_since_epoch().count() % 1'000'000;
    if (micros < 0) micros += 1'000'000;
    if (micros != 0) {
        *at++ = '.';
        at = putDigits(at, static_cast<std::uint64_t>(micros), 6);
        while (at[-1] == '0') --at;
    }
    *at++ = offset < 0 ? '-' : '+';
    const auto minutes = static_cast<std::uint64_t>(offset < 0 ? -std::int64_t{offset} : offset) / 60;
    at = putDigits(at, minutes / 60, 2);
    *at++ = ':';
    at = putTwoDigits(at, static_cast<unsigned>(minutes % 60));
    return at;
}

struct LocalHour {
    std::int64_t hour;
    unsigned secondOfHour;
};

LocalHour localHourOf(std::int64_t unixSeconds, std::int32_t offset) {
    const std::int64_t local = unixSeconds + offset;
    const std::int64_t hour = floorDivide(local, kSecondsPerHour);
    return {hour, static_cast<unsigned>(local - hour * kSecondsPerHour)};
}

void appendAtOffset(std::string& out, Date date, std::int64_t unixSeconds, std::int32_t offset) {
    const LocalHour local = localHourOf(unixSeconds, offset);
    char buffer[48];
    char* at = putDateAndHour(buffer, local.hour);
    at = putMinuteToOffset(at, date, local.secondOfHour, offset);
    out.append(buffer, static_cast<std::size_t>(at - buffer));
}

std::int64_t wholeSeconds(Date date) {
    return std::chrono::floor<std::chrono::seconds>(date).time_since_epoch().count();
}

// The recorded offset in seconds, when it is one RFC 3339's two digits of hours can write.
std::optional<std::int32_t> recordedOffset(const RecordedDate& date) {
    constexpr int kMostMinutes = 23 * 60 + 59;
    if (!date.offsetMinutes || *date.offsetMinutes < -kMostMinutes || *date.offsetMinutes > kMostMinutes)
        return std::nullopt;
    return *date.offsetMinutes * 60;
}

}  // namespace

void appendDateText(std::string& out, Date date) { appendDateText(out, RecordedDate{date, std::nullopt}); }

void appendDateText(std::string& out, const RecordedDate& date) {
    const std::int64_t seconds = wholeSeconds(date.instant);
    appendAtOffset(out, date.instant, seconds, recordedOffset(date).value_or(localOffset(seconds)));
}

DateTextWriter::DateTextWriter() {
    mHourStarts.fill(HourStart{std::numeric_limits<std::int64_t>::min(), 0});
    mHourTexts.fill(HourText{std::numeric_limits<std::int64_t>::min(), 0, {}});
}

void DateTextWriter::append(std::string& out, const RecordedDate& date) {
    char buffer[kMostLength];
    out.append(buffer, static_cast<std::size_t>(put(buffer, date) - buffer));
}

char* DateTextWriter::put(char* at, const RecordedDate& date) {
    const std::int64_t seconds = wholeSeconds(date.instant);
    const std::optional<std::int32_t> recorded = recordedOffset(date);
    const std::int32_t offset = recorded ? *recorded : offsetAt(seconds);
    const LocalHour local = localHourOf(seconds, offset);
    HourText& slot = mHourTexts[static_cast<std::uint64_t>(local.hour) % mHourTexts.size()];
    if (slot.hour != local.hour) {
        slot.length = static_cast<std::uint8_t>(putDateAndHour(slot.text.data(), local.hour) - slot.text.data());
        slot.hour = local.hour;
    }
    // The whole slot: a copy of fixed length is cheaper than one of the text's own. What follows the
    // hour takes 24 bytes at most ("MM:SS.ffffff+HH:MM" with room to spare).
    static_assert(kMostLength >= sizeof(slot.text) + 24);
    std::memcpy(at, slot.text.data(), sizeof(slot.text));
    return putMinuteToOffset(at + slot.length, date.instant, local.secondOfHour, offset);
}

std::int32_t DateTextWriter::offsetAt(std::int64_t unixSeconds) {
    // A zone's offsets each hold for days at the least, so an hour that starts at the offset the next
    // hour starts at keeps it throughout; an hour with a change in it is looked up date by date.
    const std::int64_t hour = floorDivide(unixSeconds, kSecondsPerHour);
    const std::int32_t atStart = offsetAtHourStart(hour);
    if (offsetAtHourStart(hour + 1) == atStart) return atStart;
    return localOffset(unixSeconds);
}

std::int32_t DateTextWriter::offsetAtHourStart(std::int64_t hour) {
    HourStart& slot = mHourStarts[static_cast<std::uint64_t>(hour) % mHourStarts.size()];
    if (slot.hour != hour) slot = HourStart{hour, localOffset(hour * kSecondsPerHour)};
    return slot.offset;
}

}  // namespace Foundation
