// The picture of a camera's raw file as LibRaw knows it, read without unpacking the picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Foundation/Result.h"
#include "Foundation/Value.h"
#include "PhotoFile.h"

namespace PhotoFolder {

struct RawPicture {
    int width = 0;   ///< the visible image area, as the maker's own software crops the sensor
    int height = 0;
    std::int32_t rotation = 0;  ///< clockwise degrees
    std::optional<Foundation::Date> created;  ///< the camera's clock read in the process's time zone
};

/// The raw file at path (file holds its start or all of it), or why LibRaw does not read it
/// ("LibRaw: <reason>").
Foundation::Result<RawPicture> readRawPicture(const std::string& path, const OpenedFile& file);

}  // namespace PhotoFolder
