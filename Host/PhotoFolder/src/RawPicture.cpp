// Raw pictures through LibRaw: its open step parses the maker's metadata and stops there.
#include "RawPicture.h"

#include <cstring>
#include <ctime>

#include "Foundation/CivilTime.h"
#include "PhotoDates.h"
#include "PictureLibraries.h"

namespace PhotoFolder {
namespace {

std::int32_t degreesForFlip(int flip) {
    switch (flip) {
        case 3: return 180;
        case 5: return 270;
        case 6: return 90;
        default: return 0;
    }
}

// LibRaw turns the date texts of TIFF-based and ISO-media raws into an instant with mktime, as we
// do; Canon's CRW (CIFF) stores the camera's clock as seconds counted as if it were UTC, which
// LibRaw passes on unchanged.
std::optional<Foundation::Date> capturedAt(std::time_t stamp, const OpenedFile& file) {
    if (stamp <= 0) return std::nullopt;
    const bool ciff = file.length >= 14 && std::memcmp(file.bytes + 6, "HEAPCCDR", 8) == 0;
    if (!ciff) return instantOf(stamp, 0);
    std::tm clock{};
    if (::gmtime_r(&stamp, &clock) == nullptr) return std::nullopt;
    Foundation::CivilTime civil;
    civil.year = clock.tm_year + 1900;
    civil.month = clock.tm_mon + 1;
    civil.day = clock.tm_mday;
    civil.hour = clock.tm_hour;
    civil.minute = clock.tm_min;
    civil.second = clock.tm_sec;
    civil.hasTimeOfDay = true;
    return Foundation::instantOf(civil);
}

}  // namespace

Foundation::Result<RawPicture> readRawPicture(const std::string& path, const OpenedFile& file) {
    const auto libraries = pictureLibraries();
    if (!libraries) return Foundation::failure("LibRaw: " + libraries.error().message);
    const auto facts = (*libraries)->rawFacts(path, file.whole ? file.bytes : nullptr, file.length);
    if (!facts) return facts.error();
    RawPicture picture;
    picture.width = facts->width;
    picture.height = facts->height;
    picture.rotation = degreesForFlip(facts->flip);
    picture.created = capturedAt(static_cast<std::time_t>(facts->timestamp), file);
    if (picture.width <= 0 || picture.height <= 0) return Foundation::failure("LibRaw: the raw picture has no size");
    return picture;
}

}  // namespace PhotoFolder
