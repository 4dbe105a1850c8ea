// Dates as photo metadata writes them (Exif, XMP, IPTC, darktable), turned into instants with the
// offsets their texts record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>

#include "Foundation/Value.h"

namespace PhotoFolder {

/// Exif "YYYY:MM:DD HH:MM:SS" with its SubSecTime digits and OffsetTime ("+02:00"), either of which may
/// be empty or blank; "-" is taken for ":" in the date and "T" for the space, as some writers do. None
/// when the text is no civil time (Foundation::parseCivilTime) or the offset is neither blank nor an
/// offset; SubSecTime that is not digits is left out. The date records the offset when one is given.
std::optional<Foundation::RecordedDate> parseExifDate(std::string_view text, std::string_view subSeconds = {},
                                                      std::string_view offset = {});

/// ISO 8601 as XMP writes it: "YYYY[-MM[-DD[Thh:mm[:ss[.s…]][Z|±hh:mm]]]]"; a year alone stands for its
/// January 1, a month for its first day. The date records the offset when the text has one.
std::optional<Foundation::RecordedDate> parseXmpDate(std::string_view text);

/// darktable's import timestamp: microseconds since 0001-01-01 UTC (darktable 3.6 on), seconds since
/// 1970 (before), or an XMP date (with its offset).
std::optional<Foundation::RecordedDate> parseDarktableTimestamp(std::string_view text);

/// Whether the first IPTC TimeCreated dataset (record 2, dataset 60) in bytes gives a zone: false for
/// "HHMMSS", true for "HHMMSS±HHMM", none when bytes hold no such dataset. Exiv2 reports +00:00 for both
/// a time without a zone and one at UTC.
std::optional<bool> iptcTimeHasZone(const std::uint8_t* bytes, std::size_t length);

/// A file-system time, to the microsecond.
Foundation::Date instantOf(std::time_t seconds, long nanoseconds);

}  // namespace PhotoFolder
