// DarktableLibrarySource: the host image source over the photos of a darktable library.
#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "DarktableLibrary/Library.h"
#include "ImageSource/RecordImageSource.h"

namespace DarktableLibrary {

/// The photos of a selection in the library's order (film roll folder, file name, duplicate version),
/// answered from what library.db and data.db hold; photo files are never opened. Everything is read when
/// the source opens, with a few queries whatever the number of photos. Meant for one calling thread, as
/// the host's main thread is.
///
/// Every image row is a photo: a duplicate (version 1 and on) has the same path as its original and its
/// own title, comments, rating and keywords. The path is the film roll's folder and the file name; the
/// title and comments are darktable's title and description, as stored (RecordImageSource answers the
/// file name for a missing title); keywords are the last level of each tag the photo carries, darktable's internal tags left
/// out, in tag-name order, each once; the rating is the stars (darktable gives one on import unless told
/// otherwise), -1 for a rejected photo; the date is when it was taken, the wall-clock time darktable
/// keeps read in the local time zone; the TIFF properties map holds "ImportedDate" (when darktable
/// imported it) and "ModifiedDate" (the file's modification time, which the library does not keep: looked
/// up when first asked for, unless only recorded values are), each where known; the size is
/// as stored, before rotation; the rotation is the stored orientation in clockwise degrees; the format
/// follows the file name's extension.
class DarktableLibrarySource final : public ImageSource::RecordImageSource {
public:
    /// Opens the library and reads the selection's photos. Errors: those of Library::open, NoSuchAlbum
    /// or NoSuchTag naming what the selection asked for (an ambiguous tag name with its choices),
    /// ReadFailed.
    static Result<std::unique_ptr<DarktableLibrarySource>> open(const std::filesystem::path& path,
                                                                const Selection& selection = {},
                                                                LibraryOptions options = {});
    /// The same over a library already open.
    static Result<std::unique_ptr<DarktableLibrarySource>> open(Library& library, const Selection& selection = {});
    ~DarktableLibrarySource() override;

private:
    explicit DarktableLibrarySource(std::vector<ImageSource::PhotoRecord> photos);

    std::size_t recordCount() override;
    const ImageSource::PhotoRecord& recordAt(std::uint32_t index) override;
    const ImageSource::PhotoRecord& recordWithPropertiesAt(std::uint32_t index) override;

    std::vector<ImageSource::PhotoRecord> mPhotos;
    std::vector<bool> mModifiedLookedUp;
};

}  // namespace DarktableLibrary
