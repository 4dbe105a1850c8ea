// DigikamLibrarySource: the host image source over the photos of a digiKam library.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "DigikamLibrary/Library.h"
#include "DigikamLibrary/LibraryError.h"
#include "DigikamLibrary/LibraryLocation.h"
#include "DigikamLibrary/Selection.h"
#include "ImageSource/RecordImageSource.h"

namespace DigikamLibrary {

/// The photos of a selection, in the library's order (collection, album path, file name), answered
/// from what the library's database holds; photo files are never opened (only the archived date
/// asks the file system, for the file's birth time). Everything is read when the source opens, with
/// a few queries whatever the number of photos. Meant for one calling thread, as the host's main
/// thread is.
///
/// What each answer holds: the path is the collection's folder, the album's path and the file name;
/// title and comments are the library's entries of those kinds, the default language ("x-default")
/// first, else empty (the host answers the file name for a title); keywords are
/// the photo's tag names without digiKam's internal tags, in byte order; the rating is 0 where the
/// library has none; the date is the creation date (else the digitization date), read in the local time
/// zone unless it records an offset; the TIFF properties map holds "ModifiedDate" (the file's
/// modification date as the library records it) and, unless only recorded values are answered,
/// "ImportedDate" (the file's birth time), each where known; the rotation is the stored
/// orientation in clockwise degrees; the format comes from the library's format entry. Texts are made
/// fit for every format (ImageSource::makeTextsXmlSafe), with one warning a photo whose texts changed.
class DigikamLibrarySource final : public ImageSource::RecordImageSource {
public:
    /// Opens the library and reads the selection's photos. Errors: those of Library::open, NoSuchAlbum
    /// or NoSuchTag naming what the selection asked for, ReadFailed.
    static Result<std::unique_ptr<DigikamLibrarySource>> open(const LibraryLocation& location,
                                                              const Selection& selection = {},
                                                              LibraryOptions options = {});
    /// The same over a library already open.
    static Result<std::unique_ptr<DigikamLibrarySource>> open(Library& library, const Selection& selection = {});
    ~DigikamLibrarySource() override;

private:
    explicit DigikamLibrarySource(std::vector<ImageSource::PhotoRecord> photos);

    std::size_t recordCount() override;
    const ImageSource::PhotoRecord& recordAt(std::uint32_t index) override;
    /// The record with the file's birth time, looked up the first time it is asked for.
    const ImageSource::PhotoRecord& recordWithPropertiesAt(std::uint32_t index) override;

    std::vector<ImageSource::PhotoRecord> mPhotos;
    std::vector<bool> mBornLookedUp;
};

}  // namespace DigikamLibrary
