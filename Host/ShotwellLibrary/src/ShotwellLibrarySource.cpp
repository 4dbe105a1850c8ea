// ShotwellLibrarySource: the photos' records, all read when it opens.
#include "ShotwellLibrary/ShotwellLibrarySource.h"

#include "Database.h"
#include "LibraryTables.h"
#include "PhotoReader.h"
#include "SelectionResolver.h"

namespace ShotwellLibrary {

// Opens a source in one go: the selection's names are resolved against the library's tables, the
// photos are read, and the records are moved into the source. The first step that fails returns
// its error and no source is made. Afterwards the records are served from memory, so later writes
// to the library do not show in them.
Result<std::unique_ptr<ShotwellLibrarySource>> ShotwellLibrarySource::open(const std::filesystem::path& path,
                                                                           const Selection& selection,
                                                                           LibraryOptions options) {
    auto library = Library::open(path, options);
    if (!library) return library.error();
    // The library opened here ends with this call, which the source outlives, as it is given
    // nothing but the records.
    return open(*library.value(), selection);
}

Result<std::unique_ptr<ShotwellLibrarySource>> ShotwellLibrarySource::open(Library& library, const Selection& selection) {
    auto resolved = resolveSelection(*library.mTables, selection, library.mDescription);
    if (!resolved) return resolved.error();
    auto photos = readPhotos(*library.mDatabase, *library.mTables, resolved.value(), library.mDescription);
    if (!photos) return photos.error();
    return std::unique_ptr<ShotwellLibrarySource>(new ShotwellLibrarySource(std::move(photos.value())));
}

ShotwellLibrarySource::ShotwellLibrarySource(std::vector<ImageSource::PhotoRecord> photos) : mPhotos(std::move(photos)) {}

ShotwellLibrarySource::~ShotwellLibrarySource() = default;

std::size_t ShotwellLibrarySource::recordCount() { return mPhotos.size(); }

// The index must be below recordCount(), as operator[] does not check it.
const ImageSource::PhotoRecord& ShotwellLibrarySource::recordAt(std::uint32_t index) { return mPhotos[index]; }

}  // namespace ShotwellLibrary
