// ShotwellLibrarySource: the host image source over the photos of a Shotwell library.
#pragma once

#include <memory>
#include <vector>

#include "ImageSource/RecordImageSource.h"
#include "ShotwellLibrary/Library.h"

namespace ShotwellLibrary {

/// The photos of a selection, in the library's order (event order, photos without an event last;
/// then exposure time, photos without one last; then path), answered from what the library holds;
/// photo files are never opened. Everything is read when the source opens, in one read of the
/// library whatever the number of photos. Videos are not photos, and photos in Shotwell's trash are
/// left out; rejected photos, which Shotwell hides from its own view, are in with the rating -1.
///
/// What each record holds (RecordImageSource fills in the rest): the path and the title as stored;
/// the comment, without the "charset=…" prefix that Exif user comments leave (Shotwell drops it
/// too), else empty text; the keywords are the names (last path elements) of every tag listing the photo,
/// each once, in byte order, as Shotwell writes them into files; the rating from -1 (rejected) to 5,
/// 0 where none; the date is the exposure time, and the file's time is its modification time as
/// the library records it; the TIFF properties map holds "ModifiedDate" (the file's modification
/// time as recorded) and "ImportedDate" (the import's time), each where known; the size is the stored
/// picture's, before rotation; the rotation is the current orientation (after the user's turns in
/// Shotwell) in clockwise degrees; the format comes from the library's format code, raw files by their
/// extension. Shotwell stores times as Unix seconds, made from the camera's local time on the machine
/// that imported them: no date records an offset.
class ShotwellLibrarySource final : public ImageSource::RecordImageSource {
public:
    /// Opens the library and reads the selection's photos. Errors: those of Library::open,
    /// NoSuchAlbum or NoSuchTag naming what the selection asked for, ReadFailed.
    static Result<std::unique_ptr<ShotwellLibrarySource>> open(const std::filesystem::path& path,
                                                               const Selection& selection = {},
                                                               LibraryOptions options = {});
    /// The same over a library already open.
    static Result<std::unique_ptr<ShotwellLibrarySource>> open(Library& library, const Selection& selection = {});
    ~ShotwellLibrarySource() override;

private:
    explicit ShotwellLibrarySource(std::vector<ImageSource::PhotoRecord> photos);

    std::size_t recordCount() override;
    const ImageSource::PhotoRecord& recordAt(std::uint32_t index) override;

    std::vector<ImageSource::PhotoRecord> mPhotos;
};

}  // namespace ShotwellLibrary
