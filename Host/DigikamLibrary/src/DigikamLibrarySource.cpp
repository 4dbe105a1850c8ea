// DigikamLibrarySource: the photos read when it opens, and the host's answers from them.
#include "DigikamLibrary/DigikamLibrarySource.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <limits>

#include "LibraryPhoto.h"
#include "LibraryTables.h"
#include "PhotoReader.h"
#include "SelectionResolver.h"
#include "StoredValues.h"

namespace DigikamLibrary {
namespace {

// The file's birth time where the file system keeps one; the file itself is not opened.
std::optional<Foundation::Date> birthTime(const std::string& path) {
    struct statx facts {};
    if (::statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BTIME, &facts) != 0) return std::nullopt;
    if (!(facts.stx_mask & STATX_BTIME)) return std::nullopt;
    return Foundation::Date(std::chrono::seconds(facts.stx_btime.tv_sec) +
                            std::chrono::microseconds(facts.stx_btime.tv_nsec / 1000));
}

}  // namespace

Result<std::unique_ptr<DigikamLibrarySource>> DigikamLibrarySource::open(const LibraryLocation& location,
                                                                         const Selection& selection,
                                                                         LibraryOptions options) {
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

DigikamLibrarySource::DigikamLibrarySource(std::vector<LibraryPhoto> photos) : mPhotos(std::move(photos)) {}

DigikamLibrarySource::~DigikamLibrarySource() = default;

const LibraryPhoto* DigikamLibrarySource::photo(std::uint32_t index) const {
    return index < mPhotos.size() ? &mPhotos[index] : nullptr;
}

std::int32_t DigikamLibrarySource::imageCount() {
    return static_cast<std::int32_t>(
        std::min<std::size_t>(mPhotos.size(), std::numeric_limits<std::int32_t>::max()));
}

std::optional<std::string> DigikamLibrarySource::imagePathAtIndex(std::uint32_t index) {
    const auto* found = photo(index);
    if (found == nullptr) return std::nullopt;
    return found->path;
}

std::optional<std::string> DigikamLibrarySource::imageTitleAtIndex(std::uint32_t index) {
    const auto* found = photo(index);
    if (found == nullptr) return std::nullopt;
    return found->title;
}

std::optional<Foundation::Date> DigikamLibrarySource::imageDateAtIndex(std::uint32_t index) {
    const auto* found = photo(index);
    if (found == nullptr) return std::nullopt;
    return found->created;
}

std::optional<Foundation::Record> DigikamLibrarySource::imageTiffPropertiesAtIndex(std::uint32_t index) {
    if (index >= mPhotos.size()) return std::nullopt;
    LibraryPhoto& found = mPhotos[index];
    if (!found.importedLookedUp) {
        found.imported = birthTime(found.path);
        found.importedLookedUp = true;
    }
    Foundation::Record properties;
    if (found.modified) properties.set("ModifiedDate", Foundation::Value(*found.modified));
    if (found.imported) properties.set("ImportedDate", Foundation::Value(*found.imported));
    return properties;
}

ExportHost::ImageSize DigikamLibrarySource::imageSizeAtIndex(std::uint32_t index) {
    const auto* found = photo(index);
    if (found == nullptr) return {};
    return {found->width, found->height};
}

std::vector<std::string> DigikamLibrarySource::imageKeywordsAtIndex(std::uint32_t index) {
    const auto* found = photo(index);
    if (found == nullptr) return {};
    return found->keywords;
}

std::optional<std::string> DigikamLibrarySource::imageCommentsAtIndex(std::uint32_t index) {
    const auto* found = photo(index);
    if (found == nullptr) return std::nullopt;
    return found->comments;
}

std::int32_t DigikamLibrarySource::imageRatingAtIndex(std::uint32_t index) {
    const auto* found = photo(index);
    return found == nullptr ? 0 : found->rating;
}

double DigikamLibrarySource::imageRotationAtIndex(std::uint32_t index) {
    const auto* found = photo(index);
    return found == nullptr ? 0.0 : found->rotation;
}

ExportHost::ImageFormat DigikamLibrarySource::imageFormatAtIndex(std::uint32_t index) {
    const auto* found = photo(index);
    return found == nullptr ? 0 : found->format;
}

std::optional<std::string> DigikamLibrarySource::getExtensionForImageFormat(ExportHost::ImageFormat format) {
    return extensionForFormat(format);
}

}  // namespace DigikamLibrary
