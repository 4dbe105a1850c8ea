// The picture of a HEIF or AVIF file as libheif knows it: the primary item's size and turn.
#pragma once

#include <cstdint>

#include "Foundation/Result.h"
#include "PhotoFile.h"

namespace PhotoFolder {

struct HeifPicture {
    int width = 0;   ///< the primary item's stored size, before its irot and imir apply
    int height = 0;
    std::int32_t rotation = 0;  ///< clockwise degrees that irot and imir ask for, as an Exif orientation would
};

/// The primary item of the opened HEIF file, read where its boxes are, or why libheif cannot read it
/// ("libheif: <reason>").
Foundation::Result<HeifPicture> readHeifPicture(const OpenedFile& file);

/// The clockwise degrees of the primary item's irot and imir properties, found in the bytes of the
/// file's meta box (starting at its header); 0 when it has none or the box is malformed.
std::int32_t heifRotation(const std::uint8_t* meta, std::size_t length);

}  // namespace PhotoFolder
