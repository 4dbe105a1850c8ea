// Dates as text: RFC 3339 at the offset a date was recorded at, else in the process's local time zone;
// one at a time or many through a writer that remembers the zone's offsets.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "Foundation/Value.h"

namespace Foundation {

/// Appends date as RFC 3339 in the process's local time zone with its offset
/// ("2024-05-01T14:34:56+02:00"); fractional seconds appear only when the instant has them, without
/// trailing zeros. An offset with seconds (old local mean times) is shown at its whole minutes, and
/// the time of day with it, so that the text still names the same instant. A local year outside
/// 0000 to 9999, which RFC 3339 cannot write, takes ISO 8601's expanded form as ECMAScript writes
/// it: a sign and six digits ("+010000-01-01T00:30:00+01:00", "-000001-12-31T23:00:00+00:00").
void appendDateText(std::string& out, Date date);
/// The same at the offset date was recorded at, when it records one that RFC 3339 can write (within
/// ±23:59): the photographer's wall-clock time ("2024-05-01T06:12:30+02:00" for 04:12:30 UTC recorded
/// at +02:00); else as above.
void appendDateText(std::string& out, const RecordedDate& date);

/// Appends the same texts as appendDateText, looking the local offset up once for each hour (UTC)
/// that the dates without an offset of their own fall in rather than once per date, and the calendar
/// date once per hour of the time shown. The zone is read as it is when an hour is first looked up: a
/// writer lives for one export, not across a change of the zone.
class DateTextWriter {
public:
    /// Room that put needs at its destination.
    static constexpr std::size_t kMostLength = 48;

    DateTextWriter();
    void append(std::string& out, const RecordedDate& date);
    /// Writes the text at at, which has room for kMostLength bytes; answers its end.
    char* put(char* at, const RecordedDate& date);

private:
    struct HourStart {
        std::int64_t hour;  // hours since the epoch; the lowest value for an empty slot
        std::int32_t offset;
    };
    struct HourText {
        std::int64_t hour;  // hours since the epoch of the time shown; the lowest value for an empty slot
        std::uint8_t length;
        std::array<char, 24> text;  // "YYYY-MM-DDTHH:", or with an expanded year
    };
    std::int32_t offsetAt(std::int64_t unixSeconds);
    std::int32_t offsetAtHourStart(std::int64_t hour);

    // Direct-mapped by hour: dates of one export seldom stray more than a few days from each other.
    std::array<HourStart, 256> mHourStarts;
    // The date and hour texts of the hours last written, direct-mapped as well: a text depends on the
    // hour of the time shown alone, whatever offset it is shown at.
    std::array<HourText, 128> mHourTexts;
};

}  // namespace Foundation
