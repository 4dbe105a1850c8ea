// Values as a digiKam library stores them (dates, orientations, formats), turned into the host's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ExportHost/ExportImageSource.h"
#include "Foundation/Value.h"

namespace DigikamLibrary {

/// "YYYY-MM-DDThh:mm[:ss[.fff…]]" (SQLite, as digiKam writes it) or with a space for the "T" (a server's
/// DATETIME), read in the process's local time zone unless it ends in "Z" or "±hh:mm"; none when it is no
/// civil time with a time of day (Foundation::parseCivilTime), the server's zero date
/// "0000-00-00 00:00:00" among them.
std::optional<Foundation::Date> parseStoredDate(std::string_view text);

/// Clockwise degrees for an Exif orientation (1→0, 3→180, 6→90, 8→270; mirrored 2,4,5,7 → 0,180,270,90);
/// 0 for anything else.
double rotationForOrientation(std::int64_t orientation);

/// The format code and the extension for digiKam's format entry ("JPG", "PNG", "TIFF", "RAW-CR2",
/// "HEIF", …); an empty entry takes the file name's extension. Codes are the four-character codes the
/// photo folder source uses; a format outside that table of four characters or fewer gets the code
/// of its upper-case name, so that every code names its extension again.
ExportHost::ImageFormat formatForEntry(std::string_view entry, std::string_view fileName);

/// The extension a code stands for, or none for a code no format has.
std::optional<std::string> extensionForFormat(ExportHost::ImageFormat format);

}  // namespace DigikamLibrary
