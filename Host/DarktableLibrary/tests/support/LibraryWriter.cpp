// The library writer, through libsqlite3 on both files.
#include "LibraryWriter.h"

#include <sqlite3.h>

#include <chrono>
#include <stdexcept>

namespace DarktableTest {
namespace {

// Rows per INSERT: enough to make a 100,000-photo library quickly, within SQLite's placeholder limit.
constexpr std::size_t kRowsPerStatement = 400;

std::string insertStatement(const std::string& table, const std::vector<std::string>& columns, std::size_t rows) {
    std::string sql = "INSERT INTO " + table + " (";
    std::string group = "(";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        sql += (i ? ", " : "") + columns[i];
        group += i ? ", ?" : "?";
    }
    sql += ") VALUES ";
    group += ")";
    for (std::size_t row = 0; row < rows; ++row) sql += (row ? ", " : "") + group;
    return sql;
}

sqlite3* create(const std::filesystem::path& path) {
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        const std::string message = path.string() + ": " + sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error(message);
    }
    return db;
}

}  // namespace

std::int64_t darktableTime(int year, int month, int day, int hour, int minute, int second, int microsecond) {
    using namespace std::chrono;
    const sys_days date{std::chrono::year{year} / month / day};
    const sys_days origin{std::chrono::year{1} / January / 1};
    return duration_cast<microseconds>(date - origin + hours(hour) + minutes(minute) + seconds(second)).count() +
           microsecond;
}

LibraryBuilder::LibraryBuilder(const std::filesystem::path& folder) : mFolder(folder) {
    std::filesystem::create_directories(folder);
    mLibrary = create(libraryPath());
    mData = create(dataPath());
    for (const auto& statement : libraryStatements()) execute(File::Library, statement);
    for (const auto& statement : dataStatements()) execute(File::Data, statement);
    setVersion(File::Library, std::to_string(kLibraryVersion));
    setVersion(File::Data, std::to_string(kDataVersion));
}

LibraryBuilder::~LibraryBuilder() {
    sqlite3_close(mLibrary);
    sqlite3_close(mData);
}

void LibraryBuilder::execute(File file, const std::string& sql, const std::vector<Stored>& parameters) {
    sqlite3* db = handle(file);
    sqlite3_stmt* statement = nullptr;
    auto fail = [&] {
        const std::string message = sql.substr(0, 200) + ": " + sqlite3_errmsg(db);
        sqlite3_finalize(statement);
        throw std::runtime_error(message);
    };
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) fail();
    int position = 1;
    for (const auto& value : parameters) {
        if (const auto* number = std::get_if<std::int64_t>(&value))
            sqlite3_bind_int64(statement, position, *number);
        else if (const auto* text = std::get_if<std::string>(&value))
            sqlite3_bind_text(statement, position, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(statement, position);
        ++position;
    }
    int stepped = SQLITE_ROW;
    while (stepped == SQLITE_ROW) stepped = sqlite3_step(statement);
    if (stepped != SQLITE_DONE) fail();
    sqlite3_finalize(statement);
}

void LibraryBuilder::insert(File file, const std::string& table, const std::vector<std::string>& columns,
                            const std::vector<std::vector<Stored>>& rows) {
    for (std::size_t first = 0; first < rows.size(); first += kRowsPerStatement) {
        const std::size_t count = std::min(kRowsPerStatement, rows.size() - first);
        std::vector<Stored> parameters;
        parameters.reserve(count * columns.size());
        for (std::size_t row = first; row < first + count; ++row)
            parameters.insert(parameters.end(), rows[row].begin(), rows[row].end());
        execute(file, insertStatement(table, columns, count), parameters);
    }
}

void LibraryBuilder::begin() {
    execute(File::Library, "BEGIN");
    execute(File::Data, "BEGIN");
}

void LibraryBuilder::commit() {
    execute(File::Library, "COMMIT");
    execute(File::Data, "COMMIT");
}

void LibraryBuilder::setVersion(File file, const std::string& version) {
    execute(file, "INSERT OR REPLACE INTO db_info (key, value) VALUES ('version', ?)", {version});
}

std::int64_t LibraryBuilder::addFilmRoll(const std::string& folder) {
    const std::int64_t id = mNextRoll++;
    insert(File::Library, "film_rolls", {"id", "access_timestamp", "folder"}, {{id, std::int64_t{0}, folder}});
    return id;
}

std::int64_t LibraryBuilder::addImage(const ImageSpec& image) {
    const std::int64_t id = mNextImage++;
    insert(File::Library, "images",
           {"id", "group_id", "film_id", "filename", "version", "max_version", "flags", "datetime_taken", "orientation",
            "width", "height", "import_timestamp", "change_timestamp"},
           {{id, id, image.filmRoll, image.filename, image.version, image.version, image.flags, image.datetimeTaken,
             image.orientation, image.width, image.height, image.importTimestamp, image.changeTimestamp}});
    return id;
}

std::int64_t LibraryBuilder::addTag(const std::string& name) {
    const std::int64_t id = mNextTag++;
    insert(File::Data, "tags", {"id", "name", "synonyms", "flags"}, {{id, name, std::string(), std::int64_t{0}}});
    return id;
}

void LibraryBuilder::tagImage(std::int64_t image, std::int64_t tag) {
    insert(File::Library, "tagged_images", {"imgid", "tagid", "position"}, {{image, tag, (tag + image) << 32}});
}

void LibraryBuilder::setMetadata(std::int64_t image, std::int64_t key, const std::string& value) {
    insert(File::Library, "meta_data", {"id", "key", "value"}, {{image, key, value}});
}

}  // namespace DarktableTest
