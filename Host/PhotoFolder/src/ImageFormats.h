// Image formats of the photo source: what a file's leading bytes say it is, and image extensions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ExportHost/ExportImageSource.h"

namespace PhotoFolder {

/// What a file's content says it is.
enum class ContentKind : std::uint8_t {
    Image,    ///< an image or raw format that Exiv2 reads
    Other,    ///< something Exiv2 knows that is not a photo (XMP, EXV, video, audio)
    Unknown,  ///< nothing Exiv2 recognises
};

struct Detection {
    ContentKind kind = ContentKind::Unknown;
    int exiv2Type = 0;                   ///< Exiv2::ImageType of the content, 0 when unknown
    ExportHost::ImageFormat format = 0;  ///< 0 when not an image
};

/// Identifies content by its leading bytes (Exiv2's own checks, and signatures Exiv2 0.27 lacks:
/// JPEG XL, X3F); the ISO-media brands pick HEIC, AVIF, CR3, JPEG XL or other HEIF, and say when the
/// file is a video or audio instead; fileName picks a TIFF-based raw format.
Detection detectContent(const std::uint8_t* head, std::size_t length, std::string_view fileName);

/// The format for a TIFF-based file once its metadata is known: DNG when it carries a DNG version.
ExportHost::ImageFormat refineTiffFormat(ExportHost::ImageFormat format, bool hasDngVersion);

/// Whether the file name ends in an extension that image files carry (any case).
bool hasImageExtension(std::string_view fileName);

/// Whether the file name ends in ".xmp" (any case): a sidecar, never a photo.
bool hasSidecarExtension(std::string_view fileName);

/// Whether the format is a camera's raw format, whose picture LibRaw knows.
bool isRawFormat(ExportHost::ImageFormat format);

/// Whether the format is a HEIF image (HEIC, AVIF or another codec), whose primary item libheif knows.
bool isHeifFormat(ExportHost::ImageFormat format);

}  // namespace PhotoFolder
