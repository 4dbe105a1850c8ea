// Library: where the files are, opening and checking them, and the film roll and tag lists.
#include "DarktableLibrary/Library.h"

#include <cstdlib>
#include <unordered_map>

#include "Database.h"
#include "DarktableLibrary/DarktableLibrarySource.h"
#include "LibraryTables.h"
#include "SchemaCheck.h"
#include "SelectionResolver.h"

namespace DarktableLibrary {
namespace {

// Opens a library in stages, then lists its film rolls and tags. Library::open fills mTables once,
// and albums, tags and openPhotos depend on it; the two lists take names and order from those
// tables but query photo counts afresh on each call. Queries go through readWith, which may run a
// callback again when darktable writes meanwhile, so each callback builds its answer from scratch.
constexpr const char* kLibraryFile = "library.db";
constexpr const char* kDataFile = "data.db";

constexpr std::string_view kRollCounts = "SELECT film_id, COUNT(*) FROM main.images GROUP BY film_id";
// DISTINCT counts a photo once per tag even if the table held the same pair twice.
constexpr std::string_view kTagCounts = "SELECT tagid, COUNT(DISTINCT imgid) FROM main.tagged_images GROUP BY tagid";

using Counts = std::unordered_map<std::int64_t, std::uint32_t>;

// Failure can come from two levels: the query's own error is returned from inside the callback,
// and readWith adds the error of a read that could not be completed.
Result<Counts> countsOf(Database& database, std::string_view sql, const std::string& where) {
    return readWith<Counts>(database, where, [&](Connection& connection) -> Result<Counts> {
        Counts counts;
        const auto read = connection.query(sql, [&](const Row& row) {
            counts[row.integer(0).value_or(0)] = static_cast<std::uint32_t>(row.integer(1).value_or(0));
        });
        if (!read) return LibraryError{LibraryError::Kind::ReadFailed, where + ": " + read.error().message};
        return counts;
    });
}

// GROUP BY gives no row for an id without photos, so an id that is absent means 0.
std::uint32_t countOf(const Counts& counts, std::int64_t id) {
    const auto found = counts.find(id);
    return found == counts.end() ? 0 : found->second;
}

}  // namespace

std::optional<std::filesystem::path> defaultLibraryPath() {
    // As the XDG base directories say: a relative XDG_CONFIG_HOME is not to be used.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
        return std::filesystem::path(config) / "darktable" / kLibraryFile;
    // An empty HOME counts as unset; otherwise the result would be a path relative to the working
    // directory.
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".config" / "darktable" / kLibraryFile;
    return std::nullopt;
}

Library::Library(std::unique_ptr<Database> database, std::string description)
    : mDatabase(std::move(database)), mDescription(std::move(description)) {}

Library::~Library() = default;

Result<std::unique_ptr<Library>> Library::open(const std::filesystem::path& path, LibraryOptions options) {
    std::filesystem::path library = path;
    std::error_code failed;
    // The error_code overload keeps a missing or unreadable path from throwing: it counts as no
    // directory and Database::open reports it. The folder /a/b gives /a/b/library.db, and data.db
    // is then sought in /a/b.
    if (std::filesystem::is_directory(library, failed)) library /= kLibraryFile;
    const std::filesystem::path data = library.parent_path() / kDataFile;
    const std::string description = library.string();

    auto database = Database::open(library, options.busyTimeout, options.waiting);
    if (!database) return database.error();
    std::unique_ptr<Library> opened(new Library(std::move(database.value()), description));
    Database& files = *opened->mDatabase;
    // library.db is checked before data.db is looked for, so that a file that is no library is named as such.
    auto libraryVersion = readWith<int>(files, description, [&](Connection& connection) {
        return checkSchemaVersion(connection, SchemaFile::Library, description);
    });
    if (!libraryVersion) return libraryVersion.error();
    if (auto attached = files.attachData(data, description); !attached) return attached.error();
    // This has to follow attachData, because the data schema can be queried only once that file is
    // part of the connection.
    auto dataVersion = readWith<int>(files, description, [&](Connection& connection) {
        return checkSchemaVersion(connection, SchemaFile::Data, data.string());
    });
    if (!dataVersion) return dataVersion.error();
    opened->mLibraryVersion = *libraryVersion;
    opened->mDataVersion = *dataVersion;
    // The tables are read last, when both versions are known to be accepted, since their queries
    // rely on those schemas.
    auto tables = readWith<LibraryTables>(files, description, [&](Connection& connection) {
        return readLibraryTables(connection, description);
    });
    if (!tables) return tables.error();
    opened->mTables = std::make_unique<LibraryTables>(std::move(tables.value()));
    return opened;
}

Result<std::vector<ImageSource::AlbumInfo>> Library::albums() {
    auto counts = countsOf(*mDatabase, kRollCounts, mDescription);
    if (!counts) return counts.error();
    std::vector<ImageSource::AlbumInfo> albums;
    // The count covers the photos of this roll alone, not those of rolls in folders below it.
    for (const auto& roll : mTables->rolls) albums.push_back({roll.folder, roll.folder, {}, countOf(*counts, roll.id)});
    return albums;
}

Result<std::vector<ImageSource::TagInfo>> Library::tags() {
    auto counts = countsOf(*mDatabase, kTagCounts, mDescription);
    if (!counts) return counts.error();
    ImageSource::NameTree names = tagNames(*mTables);
    std::vector<std::size_t> nodes;
    // All paths enter the tree before spellings are worked out, because whether a short name is
    // unique depends on every other tag. nodes[i] keeps the tree position of mTables->tags[i],
    // which is the index into spellings.
    for (const TagNode& tag : mTables->tags) nodes.push_back(names.childPath(ImageSource::NameTree::kTop, tag.path));
    const std::vector<std::string> spellings = ImageSource::soleSpellings(names.held(), names.kind());
    std::vector<ImageSource::TagInfo> tags;
    for (std::size_t i = 0; i < mTables->tags.size(); ++i) {
        const TagNode& tag = mTables->tags[i];
        // A level that exists only inside longer tag names has no id and shows 0, not the sum of
        // the tags below it.
        tags.push_back({spellings[nodes[i]], tag.name, tag.id ? countOf(*counts, *tag.id) : 0});
    }
    return tags;
}

// The source keeps only the photo records it is given, so it can outlive this Library.
Result<std::unique_ptr<ImageSource::RecordImageSource>> Library::openPhotos(const Selection& selection) {
    auto source = DarktableLibrarySource::open(*this, selection);
    if (!source) return source.error();
    return std::unique_ptr<ImageSource::RecordImageSource>(std::move(source.value()));
}

}  // namespace DarktableLibrary
