// Values as a digiKam library stores them (dates, formats), turned into the host's.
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
/// "0000-00-00 00:00:00" among them. The date records the offset when the text has one.
std::optional<Foundation::RecordedDate> parseStoredDate(std::string_view text);

/// The shared format code (ImageSource::formatForExtension) for digiKam's format entry ("JPG", "PNG",
/// "TIFF", "RAW-CR2", "HEIF", …); an empty entry takes the file name's extension.
ExportHost::ImageFormat formatForEntry(std::string_view entry, std::string_view fileName);

}  // namespace DigikamLibrary
