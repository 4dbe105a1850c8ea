// PhotoRecord: the one description of a photo that every image source fills.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ExportHost/ExportImageSource.h"
#include "Foundation/Value.h"

namespace ImageSource {

/// A date as a source found it: the instant, and the offset from UTC its text recorded, when it
/// recorded one (a camera's clock without a zone records none).
struct RecordedDate {
    Foundation::Date instant;
    std::optional<int> offsetMinutes;  ///< east of UTC

    /// The instant as a date that records no offset; none for none.
    static std::optional<RecordedDate> of(const std::optional<Foundation::Date>& instant) {
        if (!instant) return std::nullopt;
        return RecordedDate{*instant, std::nullopt};
    }

    bool operator==(const RecordedDate&) const = default;
};

/// What the host knows of one photo, whatever holds it: a file's metadata, a library's database.
/// Texts are UTF-8; the path alone is kept byte for byte as the file system names the file.
struct PhotoRecord {
    std::string path;
    std::string title;
    std::string comments;
    std::vector<std::string> keywords;
    std::optional<RecordedDate> created;
    /// Whether the photo has a TIFF properties map at all (a file holding neither Exif nor XMP has
    /// none); modified and imported are its "ModifiedDate" and "ImportedDate", each where known.
    bool hasTiffProperties = false;
    std::optional<RecordedDate> modified;
    std::optional<RecordedDate> imported;
    float width = 0;
    float height = 0;
    std::int32_t rating = 0;
    std::int32_t rotation = 0;  ///< clockwise degrees
    ExportHost::ImageFormat format = 0;

    bool operator==(const PhotoRecord&) const = default;
};

}  // namespace ImageSource
