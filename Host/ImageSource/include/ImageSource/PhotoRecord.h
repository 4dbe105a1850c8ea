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
using RecordedDate = Foundation::RecordedDate;

/// What the host knows of one photo, whatever holds it: a file's metadata, a library's database.
/// Each value is what the photo or its library records, empty, none or 0 where it records none; what
/// the host answers in place of a missing one (the file name as the title, the file's times as
/// dates) is RecordImageSource's alone to choose, from the path and the file's times kept here.
/// Texts are UTF-8; the path alone is kept byte for byte as the file system names the file.
struct PhotoRecord {
    std::string path;
    std::string title;
    std::string comments;
    std::vector<std::string> keywords;
    std::optional<RecordedDate> created;
    /// Whether the photo has a TIFF properties map at all (a file whose times cannot be read has
    /// none); modified and imported are its "ModifiedDate" and "ImportedDate", each where known.
    /// Modified is the file's modification time, as the file system or the library records it.
    bool hasTiffProperties = false;
    std::optional<RecordedDate> modified;
    std::optional<RecordedDate> imported;
    float width = 0;
    float height = 0;
    std::int32_t rating = 0;
    std::int32_t rotation = 0;  ///< clockwise degrees
    ExportHost::ImageFormat format = 0;
    /// The file's modification and birth times, where the source knows them: no metadata of the
    /// photo, only what the host may answer for a capture or imported date the photo does not record.
    std::optional<Foundation::Date> fileModified;
    std::optional<Foundation::Date> fileBorn;

    bool operator==(const PhotoRecord&) const = default;
};

/// Created as the host answers it: what the photo records, else (unless only recorded values are
/// answered) the file's modification time.
std::optional<RecordedDate> createdAsAnswered(const PhotoRecord& photo, bool recordedOnly);

}  // namespace ImageSource
