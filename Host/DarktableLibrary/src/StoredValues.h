// Values as a darktable library stores them (times, flags, orientations, tag names), turned into the host's.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ExportHost/ExportImageSource.h"
#include "Foundation/Value.h"

namespace DarktableLibrary {

/// images.datetime_taken: the camera's wall-clock time as microseconds since 0001-01-01 00:00 (darktable
/// counts them as if the clock read UTC), read in the process's local time zone; none for 0, NULL and
/// what lies outside the years 1 to 9999.
std::optional<Foundation::Date> takenDate(std::optional<std::int64_t> stored);

/// An instant darktable stores as microseconds since 0001-01-01 00:00 UTC (import_timestamp,
/// change_timestamp); none for NULL, 0 and -1 (older libraries' "never") and other values before it.
std::optional<Foundation::Date> storedInstant(std::optional<std::int64_t> stored);

/// images.flags as darktable's Lua interface reads them: -1 when the reject bit (8) is set or the stars
/// (the low three bits) hold 6, darktable's former reject value; else the stars, 7 counting as 5.
std::int32_t ratingOf(std::int64_t flags);

/// images.orientation, darktable's flip bits (1 flip Y, 2 flip X, 4 swap X and Y), as clockwise degrees;
/// 0 for -1 ("as the file says", which darktable itself shows unturned) and anything else.
std::int32_t rotationOf(std::optional<std::int64_t> orientation);


/// Whether a tag is one darktable makes for itself ("darktable|format|jpg", "darktable|changed"): its
/// name starts "darktable|", in any case, as darktable's own queries find them.
bool isInternalTag(std::string_view name);

/// A tag name's last level: "Paris" for "Places|France|Paris".
std::string_view lastLevel(std::string_view name);

}  // namespace DarktableLibrary
