// Civil times as photo metadata and libraries write them: a calendar date, perhaps a time of day and an
// offset, read strictly and turned into instants.
#pragma once

#include <optional>
#include <string_view>

#include "Foundation/Value.h"

namespace Foundation {

/// A calendar date and wall-clock time as a text gives it; without an offset it is the local time of
/// wherever it is read.
struct CivilTime {
    int year = 1, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
    int microsecond = 0;
    std::optional<int> offsetMinutes;  ///< east of UTC
    bool hasTimeOfDay = false;         ///< false for a date alone, which stands at midnight

    friend bool operator==(const CivilTime&, const CivilTime&) = default;
};

/// Reads "YYYY-MM-DD" or Exif's "YYYY:MM:DD" (one separator throughout), optionally followed by "T" or
/// a space and "hh:mm", ":ss", "." and any number of digits (kept to the microsecond), and an offset
/// after the time ("Z", "±hh:mm" or "±hhmm"). None for anything else, trailing text included, and for
/// a time that names no moment: years 0001 to 9999, the day within its month (February 29 in leap
/// years only), hours 00 to 23, minutes and seconds 00 to 59, offsets within ±14:00. A leap second
/// (":60") is refused too: an instant counts no leap seconds, so it could only be read as another time.
std::optional<CivilTime> parseCivilTime(std::string_view text);

/// An offset as a text of its own writes it (Exif's OffsetTime): "Z", "±hh:mm" or "±hhmm" within ±14:00,
/// in minutes east of UTC; none for anything else.
std::optional<int> parseUtcOffset(std::string_view text);

/// The digits after a second's decimal point as microseconds, digits past the sixth cut off (Exif's
/// SubSecTime); none unless text is one digit or more and nothing else.
std::optional<int> parseSecondFraction(std::string_view text);

/// Whether each field of time is within the ranges that parseCivilTime accepts.
bool isValidCivilTime(const CivilTime& time);

/// The instant time names: at its offset, else in the process's local time zone (the zone's rules say
/// whether summer time applied; a wall-clock time that a change skips is read as mktime reads it).
/// None when time is not valid or the zone cannot place it. Every valid civil time lies within Date's
/// range.
std::optional<Date> instantOf(const CivilTime& time);

/// The instant of instantOf with the offset time gives, if it gives one: a date whose text form shows
/// the wall-clock time as it was read.
std::optional<RecordedDate> recordedDateOf(const CivilTime& time);

}  // namespace Foundation
