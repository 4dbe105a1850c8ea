// Dates of photo metadata: small parsers over the few forms that Exif, XMP and darktable write.
#include "PhotoDates.h"

#include <charconv>
#include <chrono>
#include <cstdint>

namespace PhotoFolder {
namespace {

using namespace std::chrono;

class Cursor {
public:
    explicit Cursor(std::string_view text) : mText(text) {}

    bool done() const { return mAt == mText.size(); }
    char peek() const { return done() ? '\0' : mText[mAt]; }
    bool take(char c) {
        if (peek() != c || done()) return false;
        ++mAt;
        return true;
    }
    template <class... Chars>
    bool takeAny(Chars... cs) {
        return (take(cs) || ...);
    }
    // Exactly count digits.
    bool number(int count, int& out) {
        if (mAt + static_cast<std::size_t>(count) > mText.size()) return false;
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const char c = mText[mAt + static_cast<std::size_t>(i)];
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        mAt += static_cast<std::size_t>(count);
        out = value;
        return true;
    }
    // One or more digits as a fraction of a second, to the microsecond.
    bool fraction(int& micro) {
        int digits = 0;
        micro = 0;
        while (!done() && peek() >= '0' && peek() <= '9') {
            if (digits < 6) micro = micro * 10 + (peek() - '0');
            ++digits;
            ++mAt;
        }
        for (int i = digits; i < 6; ++i) micro *= 10;
        return digits > 0;
    }

private:
    std::string_view mText;
    std::size_t mAt = 0;
};

std::string_view trimmed(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\0' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    return text;
}

// "Z", "±hh:mm" or "±hhmm"; none for anything else.
std::optional<int> parseOffset(Cursor& in) {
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
    in.take(':');
    if (!in.number(2, minutes)) return std::nullopt;
    if (hours > 18 || minutes > 59) return std::nullopt;
    return sign * (hours * 60 + minutes);
}

std::optional<int> parseOffsetText(std::string_view text) {
    Cursor in(trimmed(text));
    auto offset = parseOffset(in);
    return in.done() ? offset : std::nullopt;
}

std::optional<Foundation::Date> fromSeconds(std::int64_t seconds, std::int64_t micro = 0) {
    constexpr std::int64_t kLimit = 253'402'300'800;  // 10000-01-01, well inside the microsecond range
    if (seconds < -kLimit || seconds > kLimit) return std::nullopt;
    const Foundation::Date date{microseconds(seconds * 1'000'000 + micro)};
    const auto day = year_month_day(floor<days>(date));
    if (!day.ok() || day.year() < year(1) || day.year() > year(9999)) return std::nullopt;
    return date;
}

}  // namespace

std::optional<Foundation::Date> instantOf(const CivilTime& time) {
    const year_month_day date{year(time.year), month(static_cast<unsigned>(time.month)),
                              day(static_cast<unsigned>(time.day))};
    if (time.year < 1 || time.year > 9999 || time.month < 1 || time.day < 1 || !date.ok()) return std::nullopt;
    if (time.hour < 0 || time.hour > 23 || time.minute < 0 || time.minute > 59 || time.second < 0 ||
        time.second > 60 || time.microsecond < 0 || time.microsecond > 999'999)
        return std::nullopt;
    if (time.offsetMinutes) {
        const auto instant = sys_days(date) + hours(time.hour) + minutes(time.minute) + seconds(time.second) -
                             minutes(*time.offsetMinutes);
        return Foundation::Date(duration_cast<microseconds>(instant.time_since_epoch()) +
                                microseconds(time.microsecond));
    }
    std::tm wall{};
    wall.tm_year = time.year - 1900;
    wall.tm_mon = time.month - 1;
    wall.tm_mday = time.day;
    wall.tm_hour = time.hour;
    wall.tm_min = time.minute;
    wall.tm_sec = time.second;
    wall.tm_isdst = -1;  // the zone's rules say whether summer time applies
    const std::time_t seconds = std::mktime(&wall);
    return fromSeconds(static_cast<std::int64_t>(seconds), time.microsecond);
}

std::optional<Foundation::Date> parseExifDate(std::string_view text, std::string_view subSeconds,
                                              std::string_view offset) {
    Cursor in(trimmed(text));
    CivilTime time;
    if (!in.number(4, time.year) || !in.takeAny(':', '-') || !in.number(2, time.month) || !in.takeAny(':', '-') ||
        !in.number(2, time.day))
        return std::nullopt;
    if (in.takeAny(' ', 'T')) {
        if (!in.number(2, time.hour) || !in.take(':') || !in.number(2, time.minute)) return std::nullopt;
        if (in.take(':') && !in.number(2, time.second)) return std::nullopt;
        if (in.take('.') && !in.fraction(time.microsecond)) return std::nullopt;
        if (!in.done()) {
            time.offsetMinutes = parseOffset(in);
            if (!time.offsetMinutes) return std::nullopt;
        }
    }
    if (!in.done()) return std::nullopt;
    const std::string_view digits = trimmed(subSeconds);
    if (!digits.empty()) {
        Cursor sub(digits);
        int micro = 0;
        if (sub.fraction(micro) && sub.done()) time.microsecond = micro;
    }
    if (!time.offsetMinutes) time.offsetMinutes = parseOffsetText(offset);
    return instantOf(time);
}

std::optional<Foundation::Date> parseXmpDate(std::string_view text) {
    Cursor in(trimmed(text));
    CivilTime time;
    time.month = time.day = 1;
    if (!in.number(4, time.year)) return std::nullopt;
    if (in.takeAny('-', ':')) {
        if (!in.number(2, time.month)) return std::nullopt;
        if (in.takeAny('-', ':')) {
            if (!in.number(2, time.day)) return std::nullopt;
            if (in.takeAny('T', ' ')) {
                if (!in.number(2, time.hour) || !in.take(':') || !in.number(2, time.minute)) return std::nullopt;
                if (in.take(':')) {
                    if (!in.number(2, time.second)) return std::nullopt;
                    if (in.take('.') && !in.fraction(time.microsecond)) return std::nullopt;
                }
                if (!in.done()) {
                    time.offsetMinutes = parseOffset(in);
                    if (!time.offsetMinutes) return std::nullopt;
                }
            }
        }
    }
    if (!in.done()) return std::nullopt;
    return instantOf(time);
}

std::optional<Foundation::Date> parseDarktableTimestamp(std::string_view text) {
    const std::string_view value = trimmed(text);
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size()) return parseXmpDate(value);
    // Seconds since 1970 stay below 10^12 until the year 33658; microseconds since year 1 are far above.
    if (number < 1'000'000'000'000) return fromSeconds(number);
    constexpr std::int64_t kYearOneToUnixMicro = 62'135'596'800LL * 1'000'000;
    const std::int64_t micro = number - kYearOneToUnixMicro;
    return fromSeconds(micro / 1'000'000, micro % 1'000'000);
}

std::optional<bool> iptcTimeHasZone(const std::uint8_t* bytes, std::size_t length) {
    auto digits = [&](std::size_t at, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            if (bytes[at + i] < '0' || bytes[at + i] > '9') return false;
        return true;
    };
    // Tag marker, record, dataset, then a two-byte length: 6 or 11 bytes of digits and sign.
    for (std::size_t at = 0; at + 5 + 6 <= length; ++at) {
        if (bytes[at] != 0x1C || bytes[at + 1] != 2 || bytes[at + 2] != 60 || bytes[at + 3] != 0) continue;
        const std::size_t size = bytes[at + 4];
        const std::size_t value = at + 5;
        if (size == 6 && digits(value, 6)) return false;
        if (size == 11 && value + 11 <= length && digits(value, 6) &&
            (bytes[value + 6] == '+' || bytes[value + 6] == '-') && digits(value + 7, 4))
            return true;
    }
    return std::nullopt;
}

Foundation::Date instantOf(std::time_t seconds, long nanoseconds) {
    return Foundation::Date(microseconds(static_cast<std::int64_t>(seconds) * 1'000'000 + nanoseconds / 1000));
}

}  // namespace PhotoFolder
