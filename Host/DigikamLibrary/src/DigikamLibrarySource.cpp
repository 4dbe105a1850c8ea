// DigikamLibrarySource: the photos' records read when it opens, the birth times when first asked for.
#include "DigikamLibrary/DigikamLibrarySource.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "LibraryTables.h"
#include "PhotoReader.h"
#include "SelectionResolver.h"

namespace DigikamLibrary {
namespace {

// The file's birth time where the file system keeps one; the file itself is not opened.
std::optional<Foundation::Date> birthTime(const std::string& path) {
    struct statx facts {};
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BTIME, &facts) != 0) return std::nullopt;
    // The call can succeed on a file system that keeps no birth time; only this bit tells whether
    // stx_btime was filled in.
    if (!(facts.stx_mask & STATX_BTIME)) return std::nullopt;
    return Foundation::Date(std::chrono::seconds(facts.stx_btime.tv_sec) +
                            std::chrono::microseconds(facts.stx_btime.tv_nsec / 1000));
}

}  // namespace

Result<std::unique_ptr<DigikamLibrarySource>> DigikamLibrarySource::open(const LibraryLocation& location,
                                                                         const Selection& selection,
                                                                         LibraryOptions options) {
    // The library lives only until this function returns. The source may outlive it because its
    // constructor is handed nothing but the photo records.
    auto library = Library::open(location, std::move(options));
    if (!library) return library.error();
    return open(*library.value(), selection);
}

Result<std::unique_ptr<DigikamLibrarySource>> DigikamLibrarySource::open(Library& library, const Selection& selection) {
    auto resolved = resolveSelection(*library.mTables, selection, library.mDescription);
    if (!resolved) return resolved.error();
    auto photos = readPhotos(*library.mConnection, *library.mTables, resolved.value(), library.mDescription,
                             library.mOptions.warn);
    if (!photos) return photos.error();
    return std::unique_ptr<DigikamLibrarySource>(new DigikamLibrarySource(std::move(photos.value())));
}

// photos has been moved from by the time the flags are sized, so the size is taken from mPhotos,
// which must therefore stay declared before mBornLookedUp.
DigikamLibrarySource::DigikamLibrarySource(std::vector<ImageSource::PhotoRecord> photos)
    : mPhotos(std::move(photos)), mBornLookedUp(mPhotos.size(), false) {}

DigikamLibrarySource::~DigikamLibrarySource() = default;

std::size_t DigikamLibrarySource::recordCount() { return mPhotos.size(); }

// The index is not checked: it must be below recordCount(). No birth time is looked up here.
const ImageSource::PhotoRecord& DigikamLibrarySource::recordAt(std::uint32_t index) { return mPhotos[index]; }

const ImageSource::PhotoRecord& DigikamLibrarySource::recordWithPropertiesAt(std::uint32_t index) {
    ImageSource::PhotoRecord& photo = mPhotos[index];
    // The flag is set even when no birth time was found, so each file is asked about at most once.
    // The result is written into the shared record, where recordAt shows it from then on.
    if (!mBornLookedUp[index]) {
        photo.fileBorn = birthTime(photo.path);
        mBornLookedUp[index] = true;
    }
    return photo;
}

}  // namespace DigikamLibrary
