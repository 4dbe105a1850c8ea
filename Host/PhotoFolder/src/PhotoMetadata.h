// One photo's record, read from the file with Exiv2, libheif and LibRaw.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ImageSource/PhotoRecord.h"
#include "PhotoWalk.h"

namespace PhotoFolder {

/// One photo's record as a worker reads it, and what kept parts of it from being read.
struct PhotoInfo : ImageSource::PhotoRecord {
    std::string problem;  ///< why some of it is missing ("not a recognised image"), empty when nothing is

    bool operator==(const PhotoInfo&) const = default;
};

/// Sets up Exiv2 for the whole process (XMP toolkit, quiet log, BMFF, namespaces); the first call
/// does it, before any reading thread or process exists.
void initializeMetadataReading();

/// Whether the file is a photo: content of an image or raw format Exiv2, LibRaw or libheif reads (ISO
/// media only with an image brand), or, when the content says nothing (unreadable, empty, unknown), a
/// name with an image extension. Sidecars never are.
bool isPhoto(const WalkedFile& file);

/// Reads the photo's metadata; never throws. What cannot be read is left out and said in problem.
/// Texts come out valid UTF-8 that XML 1.0 can carry (replacements said in problem); the path is the file's.
PhotoInfo readPhotoInfo(const WalkedFile& file);

/// What is known of a photo without reading it: its path and its file's modification and birth times.
PhotoInfo basicPhotoInfo(const WalkedFile& file, std::string problem);

}  // namespace PhotoFolder
