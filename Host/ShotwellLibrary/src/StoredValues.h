// Values as a Shotwell library stores them (times, format codes, tag lists, comments), turned into the host's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ExportHost/ExportImageSource.h"
#include "Foundation/Value.h"

namespace ShotwellLibrary {

/// Whether the schema marks an unset exposure time with 0 (up to 23) rather than NULL alone (24 on,
/// where 0 is the first second of 1970).
bool zeroExposureIsUnset(int schemaVersion);

/// A time stored as Unix seconds; none for NULL, for 0 when zeroIsUnset, and outside the years 1 to 9999.
std::optional<Foundation::Date> storedTime(std::optional<std::int64_t> seconds, bool zeroIsUnset);

/// The local day of date, "2024-05-01", as an unnamed event is named.
std::string localDay(Foundation::Date date);

/// The photo ids of a tag's photo_id_list, in its order: "thumb" and 16 hex digits per photo, each
/// followed by a comma, or a plain decimal id as lists once held them; other sources (videos, whose
/// ids begin "video-") and anything malformed are skipped.
std::vector<std::int64_t> photoIdsOfList(std::string_view list);

/// A tag's path as the host names it: a hierarchical tag's name without its leading "/"
/// ("/places/Europe" → "places/Europe"), a flat tag's name as it is.
std::string_view tagPath(std::string_view storedName);
/// The last element of a tag's path.
std::string_view tagName(std::string_view path);

/// The shared format code (ImageSource::formatForExtension) of Shotwell's file format code (0 JPEG,
/// 1 raw, 2 PNG, 3 TIFF, 4 BMP, 5 GIF, 6 WebP, 7 AVIF, 8 HEIF, 9 JPEG XL); raw files and unknown codes
/// take the file name's extension.
ExportHost::ImageFormat formatForCode(std::optional<std::int64_t> code, std::string_view path);

/// comment without the "charset=<name> " prefix that an Exif user comment read as text leaves.
std::string_view withoutCharsetPrefix(std::string_view comment);

}  // namespace ShotwellLibrary
