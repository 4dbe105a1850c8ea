// DarktableLibrarySource: the selection's records, all read when it opens.
#include "DarktableLibrary/DarktableLibrarySource.h"

#include "LibraryTables.h"
#include "PhotoReader.h"
#include "SelectionResolver.h"

namespace DarktableLibrary {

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

DarktableLibrarySource::DarktableLibrarySource(std::vector<ImageSource::PhotoRecord> photos) : mPhotos(std::move(photos)) {}

DarktableLibrarySource::~DarktableLibrarySource() = default;

std::size_t DarktableLibrarySource::recordCount() { return mPhotos.size(); }

const ImageSource::PhotoRecord& DarktableLibrarySource::recordAt(std::uint32_t index) { return mPhotos[index]; }

}  // namespace DarktableLibrary
