// DarktableLibrarySource: the selection's records, all read when it opens; the files' modification
// times when first asked for.
#include "DarktableLibrary/DarktableLibrarySource.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "LibraryTables.h"
#include "PhotoReader.h"
#include "SelectionResolver.h"

namespace DarktableLibrary {
namespace {

// The file's modification time, which darktable does not keep; the file itself is not opened.
std::optional<Foundation::Date> modificationTime(const std::string& path) {
    struct statx facts {};
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_MTIME, &facts) != 0) return std::nullopt;
    if (!(facts.stx_mask & STATX_MTIME)) return std::nullopt;
    return Foundation::Date(std::chrono::seconds(facts.stx_mtime.tv_sec) +
                            std::chrono::microseconds(facts.stx_mtime.tv_nsec / 1000));
}

}  // namespace

Result<std::unique_ptr<DarktableLibrarySource>> DarktableLibrarySource::open(const std::filesystem::path& path,
                                                                             const Selection& selection,
                                                                             LibraryOptions options) {
    auto library = Library::open(path, options);
    if (!library) return library.error();
    return open(*library.value(), selection);
}

Result<std::unique_ptr<DarktableLibrarySource>> DarktableLibrarySource::open(Library& library, const Selection& selection) {
    auto resolved = resolveSelection(*library.mTables, selection, library.mDescription);
    if (!resolved) return resolved.error();
    auto photos = readPhotos(*library.mDatabase, *library.mTables, resolved.value(), library.mDescription);
    if (!photos) return photos.error();
    return std::unique_ptr<DarktableLibrarySource>(new DarktableLibrarySource(std::move(photos.value())));
}

DarktableLibrarySource::DarktableLibrarySource(std::vector<ImageSource::PhotoRecord> photos)
    : mPhotos(std::move(photos)), mModifiedLookedUp(mPhotos.size(), false) {}

DarktableLibrarySource::~DarktableLibrarySource() = default;

std::size_t DarktableLibrarySource::recordCount() { return mPhotos.size(); }

// A photo darktable gives no date (its file has no capture time) is dated by its file, as a folder's
// photo is, unless only recorded values are answered: its modification time is looked up at once.
const ImageSource::PhotoRecord& DarktableLibrarySource::recordAt(std::uint32_t index) {
    return mPhotos[index].created ? mPhotos[index] : recordWithPropertiesAt(index);
}

const ImageSource::PhotoRecord& DarktableLibrarySource::recordWithPropertiesAt(std::uint32_t index) {
    ImageSource::PhotoRecord& photo = mPhotos[index];
    if (!mModifiedLookedUp[index]) {
        photo.fileModified = modificationTime(photo.path);
        photo.modified = ImageSource::RecordedDate::of(photo.fileModified);
        mModifiedLookedUp[index] = true;
    }
    return photo;
}

}  // namespace DarktableLibrary
