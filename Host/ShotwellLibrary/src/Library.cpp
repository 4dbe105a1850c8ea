// Library: opening and checking the file, and the event and tag lists.
#include "ShotwellLibrary/Library.h"

#include <algorithm>
#include <unordered_set>

#include "Database.h"
#include "LibraryTables.h"
#include "SchemaCheck.h"
#include "SelectionResolver.h"
#include "ShotwellLibrary/ShotwellLibrarySource.h"

namespace ShotwellLibrary {

Library::Library(std::unique_ptr<Database> database, std::string description)
    : mDatabase(std::move(database)), mDescription(std::move(description)) {}

Library::~Library() = default;

int Library::schemaVersion() const { return mTables->schema.version; }

Result<std::unique_ptr<Library>> Library::open(const std::filesystem::path& path, LibraryOptions options) {
    const auto file = libraryFile(path);
    auto database = openDatabase(file, options);
    if (!database) return database.error();
    std::unique_ptr<Library> library(new Library(std::move(database.value()), file.string()));
    auto schema = checkSchema(*library->mDatabase, library->mDescription);
    if (!schema) return schema.error();
    auto tables = readLibraryTables(*library->mDatabase, schema.value(), library->mDescription);
    if (!tables) return tables.error();
    library->mTables = std::make_unique<LibraryTables>(std::move(tables.value()));
    return library;
}

Result<std::vector<AlbumInfo>> Library::albums() {
    std::vector<AlbumInfo> albums;
    for (const auto& event : mTables->events) albums.push_back({event.name, {}, {}, event.photos});
    return albums;
}

Result<std::vector<TagInfo>> Library::tags() {
    // Tags list photos in the trash too; those are not counted.
    std::unordered_set<std::int64_t> photos;
    const auto read = mDatabase->query("SELECT id FROM PhotoTable WHERE (COALESCE(flags, 0) & 4) = 0",
                                       [&](const Row& row) { photos.insert(row.integer(0).value_or(-1)); });
    if (!read) return LibraryError{LibraryError::Kind::ReadFailed, mDescription + ": " + read.error().message};
    const ImageSource::NameTree names = tagNames(*mTables);
    const std::vector<std::string> spellings = ImageSource::soleSpellings(names.held(), names.kind());
    std::vector<TagInfo> tags;
    for (std::size_t i = 0; i < mTables->tags.size(); ++i) {
        const Tag& tag = mTables->tags[i];
        const auto count = std::count_if(tag.photos.begin(), tag.photos.end(),
                                         [&](std::int64_t id) { return photos.contains(id); });
        tags.push_back({spellings[names.nodeHolding(static_cast<std::int64_t>(i)).value()], tag.name,
                        static_cast<std::uint32_t>(count)});
    }
    return tags;
}

Result<std::unique_ptr<ImageSource::RecordImageSource>> Library::openPhotos(const Selection& selection) {
    auto source = ShotwellLibrarySource::open(*this, selection);
    if (!source) return source.error();
    return std::unique_ptr<ImageSource::RecordImageSource>(std::move(source.value()));
}

}  // namespace ShotwellLibrary
