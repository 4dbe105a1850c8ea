// Dates of photo metadata: the forms that Exif, XMP, IPTC and darktable write, read as civil times.
#include "PhotoDates.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <string>

#include "Foundation/CivilTime.h"

namespace PhotoFolder {
namespace {

using namespace std::chrono;

// Exif pads its texts with blanks and NULs.
std::string_view trimmed(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\0' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    return text;
}

// Exif writes "   :  " for an offset it does not know.
bool isUnknownOffset(std::string_view text) {
    // Blanks and colons alone count as unknown, and so does an empty text, for which
    // find_first_not_of also gives npos.
    return trimmed(text).find_first_not_of(" :") == std::string_view::npos;
}

std::optional<Foundation::RecordedDate> dateOfText(std::string_view text) {
    const auto time = Foundation::parseCivilTime(text);
    return time ? Foundation::recordedDateOf(*time) : std::nullopt;
}

// The two parts are summed before anything is split into days, so micro may be negative: -1 s and
// -500'000 µs give 1.5 s before 1970.
std::optional<Foundation::Date> fromSeconds(std::int64_t seconds, std::int64_t micro = 0) {
    constexpr std::int64_t kLimit = 253'402'300'800;  // 10000-01-01, well inside the microsecond range
    // Checked before multiplying: at the limit the product is about 2.5e17, which 64 bits hold,
    // while an arbitrary number read from a file could overflow.
    if (seconds < -kLimit || seconds > kLimit) return std::nullopt;
    const Foundation::Date date{microseconds(seconds * 1'000'000 + micro)};
    // floor, unlike a plain cast, puts one second before 1970 on 1969-12-31. The limit above is
    // symmetric, so years before 1 are only turned away here, as is 10000-01-01 itself.
    const auto day = year_month_day(floor<days>(date));
    if (!day.ok() || day.year() < year(1) || day.year() > year(9999)) return std::nullopt;
    return date;
}

}  // namespace

std::optional<Foundation::RecordedDate> parseExifDate(std::string_view text, std::string_view subSeconds,
                                                      std::string_view offset) {
    auto time = Foundation::parseCivilTime(trimmed(text));
    if (!time) return std::nullopt;
    if (const auto micro = Foundation::parseSecondFraction(trimmed(subSeconds))) time->microsecond = *micro;
    // An offset within the text wins, and the separate one is then not even parsed.
    if (!time->offsetMinutes && !isUnknownOffset(offset)) {
        time->offsetMinutes = Foundation::parseUtcOffset(trimmed(offset));
        if (!time->offsetMinutes) return std::nullopt;
    }
    return Foundation::recordedDateOf(*time);
}

std::optional<Foundation::RecordedDate> parseXmpDate(std::string_view text) {
    const std::string_view value = trimmed(text);
    // ISO 8601's reduced precisions "YYYY" and "YYYY-MM", which XMP allows.
    if (value.size() == 4) return dateOfText(std::string(value) + "-01-01");
    if (value.size() == 7) return dateOfText(std::string(value) + "-01");
    return dateOfText(value);
}

std::optional<Foundation::RecordedDate> parseDarktableTimestamp(std::string_view text) {
    const std::string_view value = trimmed(text);
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    // The number must take up the whole text: "2021-05-01" stops at the first "-" and is read as a
    // date instead.
    if (error != std::errc() || end != value.data() + value.size()) return parseXmpDate(value);
    // Seconds since 1970 stay below 10^12 until the year 33658; microseconds since year 1 are far above.
    if (number < 1'000'000'000'000) return Foundation::RecordedDate::of(fromSeconds(number));
    constexpr std::int64_t kYearOneToUnixMicro = 62'135'596'800LL * 1'000'000;
    const std::int64_t micro = number - kYearOneToUnixMicro;
    // Division truncates towards zero and the remainder keeps the sign, so instants before 1970
    // add up again: -1'500'000 gives -1 and -500'000.
    return Foundation::RecordedDate::of(fromSeconds(micro / 1'000'000, micro % 1'000'000));
}

std::optional<bool> iptcTimeHasZone(const std::uint8_t* bytes, std::size_t length) {
    auto digits = [&](std::size_t at, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            if (bytes[at + i] < '0' || bytes[at + i] > '9') return false;
        return true;
    };
    // Tag marker, record, dataset, then a two-byte length: 6 or 11 bytes of digits and sign.
    for (std::size_t at = 0; at + 5 + 6 <= length; ++at) {
        // The length is big-endian: a zero high byte leaves the size to the next byte alone.
        if (bytes[at] != 0x1C || bytes[at + 1] != 2 || bytes[at + 2] != 60 || bytes[at + 3] != 0) continue;
        const std::size_t size = bytes[at + 4];
        const std::size_t value = at + 5;
        if (size == 6 && digits(value, 6)) return false;
        if (size == 11 && value + 11 <= length && digits(value, 6) &&
            (bytes[value + 6] == '+' || bytes[value + 6] == '-') && digits(value + 7, 4))
            return true;
    }
    // A match with another size or with non-digits does not end the search, so marker bytes
    // occurring by chance are passed over.
    return std::nullopt;
}

Foundation::Date instantOf(std::time_t seconds, long nanoseconds) {
    return Foundation::Date(microseconds(static_cast<std::int64_t>(seconds) * 1'000'000 + nanoseconds / 1000));
}

}  // namespace PhotoFolder
