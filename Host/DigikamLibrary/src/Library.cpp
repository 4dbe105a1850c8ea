// Library: opening either kind of database, the schema check, and the album and tag lists.
#include "DigikamLibrary/Library.h"

#include <unordered_map>

#include "DigikamLibrary/DigikamLibrarySource.h"
#include "Foundation/Log.h"
#include "Foundation/UTF8.h"
#include "LibraryTables.h"
#include "MariadbConnection.h"
#include "SchemaCheck.h"
#include "SqliteConnection.h"

namespace DigikamLibrary {
namespace {

// digiKam's SQLite configuration names a folder; the core database in it has this name.
constexpr const char* kCoreDatabaseFile = "digikam4.db";

// Images that count as photos: visible, of the image category (as the photo reader counts them).
constexpr std::string_view kAlbumCounts =
    "SELECT album, COUNT(*) FROM Images WHERE status = 1 AND category = 1 AND album IS NOT NULL GROUP BY album";
// By album too, so that the photos of albums left out (of a hidden collection) do not count.
constexpr std::string_view kTagCounts =
    "SELECT it.tagid, i.album, COUNT(*) FROM ImageTags it JOIN Images i ON i.id = it.imageid"
    " WHERE i.status = 1 AND i.category = 1 AND i.album IS NOT NULL GROUP BY it.tagid, i.album";

// The counts of the first column's ids, of the rows whose album (inAlbum: the second column) is one the
// tables hold.
Result<std::unordered_map<std::int64_t, std::uint32_t>> countsOf(Connection& connection, std::string_view sql,
                                                                const LibraryTables& tables, bool inAlbum,
                                                                const std::string& where, std::string_view step) {
    std::unordered_map<std::int64_t, std::uint32_t> counts;
    const auto read = connection.query(sql, {}, [&](const Row& row) {
        const std::int64_t id = row.integer(0).value_or(-1);
        if (!tables.albumAt.contains(inAlbum ? row.integer(1).value_or(-1) : id)) return;
        counts[id] += static_cast<std::uint32_t>(row.integer(inAlbum ? 2 : 1).value_or(0));
    });
    if (!read) return readFailed(where, step, read.error());
    return counts;
}

}  // namespace

Library::Library(std::unique_ptr<Connection> connection, std::string description, LibraryOptions options)
    : mConnection(std::move(connection)), mDescription(std::move(description)), mOptions(std::move(options)) {
    if (!mOptions.warn) mOptions.warn = [](const std::string& message) { Foundation::Log(message); };
    // Warnings name the library's own texts too: each is one line, as an error is.
    mOptions.warn = [warn = std::move(mOptions.warn)](const std::string& message) {
        warn(Foundation::UTF8::onOneLine(message));
    };
}

Library::~Library() = default;

Result<std::unique_ptr<Library>> Library::open(const LibraryLocation& location, LibraryOptions options) {
    LibraryLocation resolved = location;
    if (auto* file = std::get_if<SqliteLocation>(&resolved)) {
        std::error_code failed;
        if (std::filesystem::is_directory(file->path, failed)) file->path /= kCoreDatabaseFile;
    }
    const std::string description = describe(resolved);
    auto connection = std::holds_alternative<SqliteLocation>(resolved)
                          ? openSqlite(std::get<SqliteLocation>(resolved).path, options.busyTimeout,
                                       options.waiting, options.warn)
                          : openMariadb(std::get<ServerLocation>(resolved), options.serverTimeout);
    if (!connection) return connection.error();

    std::unique_ptr<Library> library(new Library(std::move(connection.value()), description, std::move(options)));
    auto version = checkSchema(*library->mConnection, description);
    if (!version) return version.error();
    library->mSchemaVersion = version.value();
    auto tables = readLibraryTables(*library->mConnection, description, VolumeTables{}, library->mOptions.warn);
    if (!tables) return tables.error();
    library->mTables = std::make_unique<LibraryTables>(std::move(tables.value()));
    return library;
}

Result<std::vector<AlbumInfo>> Library::albums() {
    auto counts =
        countsOf(*mConnection, kAlbumCounts, *mTables, false, mDescription, "counting the photos of each album");
    if (!counts) return counts.error();
    std::unordered_map<std::int64_t, const AlbumRoot*> roots;
    for (const auto& root : mTables->roots) roots[root.id] = &root;
    const ImageSource::NameTree& names = mTables->albumNames;
    const std::vector<std::string> spellings = ImageSource::soleSpellings(names.held(), names.kind());
    std::vector<AlbumInfo> albums;
    for (const auto& album : mTables->albums) {
        const auto count = counts->find(album.id);
        albums.push_back({spellings[names.nodeHolding(album.id).value()], album.folder, roots.at(album.root)->label,
                          count == counts->end() ? 0 : count->second});
    }
    return albums;
}

Result<std::vector<TagInfo>> Library::tags() {
    auto counts = countsOf(*mConnection, kTagCounts, *mTables, true, mDescription, "counting the photos of each tag");
    if (!counts) return counts.error();
    const ImageSource::NameTree& names = mTables->tagNames;
    const std::vector<std::string> spellings = ImageSource::soleSpellings(names.held(), names.kind());
    std::vector<TagInfo> tags;
    for (const auto& tag : mTables->tags) {
        if (tag.internal) continue;
        const auto count = counts->find(tag.id);
        // Named as its path ends: a stored name with a slash at its end is listed without it.
        const std::size_t node = names.nodeHolding(tag.id).value();
        tags.push_back({spellings[node], names.levelName(node), count == counts->end() ? 0 : count->second});
    }
    return tags;
}

Result<std::unique_ptr<ImageSource::RecordImageSource>> Library::openPhotos(const Selection& selection) {
    auto source = DigikamLibrarySource::open(*this, selection);
    if (!source) return source.error();
    return std::unique_ptr<ImageSource::RecordImageSource>(std::move(source.value()));
}

}  // namespace DigikamLibrary
