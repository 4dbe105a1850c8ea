// Raw pictures through LibRaw: its open step parses the maker's metadata and stops there.
#include "RawPicture.h"

#include <libraw.h>

#include <cstring>
#include <ctime>
#include <memory>

#include "Foundation/CivilTime.h"
#include "PhotoDates.h"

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
    // About 400 KB of state: on the heap, one per call.
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    const int opened = file.whole ? raw->open_buffer(const_cast<std::uint8_t*>(file.bytes), file.length)
                                  : raw->open_file(path.c_str());
    if (opened != LIBRAW_SUCCESS) return Foundation::failure(std::string("LibRaw: ") + libraw_strerror(opened));
    const auto& sizes = raw->imgdata.sizes;
    RawPicture picture;
    // The maker's own crop where the file states one (Canon's sensor borders, for one); else the
    // area LibRaw itself takes as visible, which keeps a few border pixels more.
    const auto& crop = sizes.raw_inset_crop;
    const bool cropStated = crop.cwidth > 0 && crop.cheight > 0 && crop.cwidth <= sizes.raw_width &&
                            crop.cheight <= sizes.raw_height && crop.cleft != 0xFFFF && crop.ctop != 0xFFFF;
    picture.width = cropStated ? crop.cwidth : sizes.width;
    picture.height = cropStated ? crop.cheight : sizes.height;
    picture.rotation = degreesForFlip(sizes.flip);
    picture.created = capturedAt(raw->imgdata.other.timestamp, file);
    if (picture.width <= 0 || picture.height <= 0) return Foundation::failure("LibRaw: the raw picture has no size");
    return picture;
}

}  // namespace PhotoFolder
