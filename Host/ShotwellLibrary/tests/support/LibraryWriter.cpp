// The library writer, straight through libsqlite3.
#include "LibraryWriter.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace ShotwellTest {
namespace {

// Rows per INSERT: enough to keep a 100,000-photo library quick to write, within SQLite's limit on
// placeholders.
constexpr std::size_t kRowsPerStatement = 500;

std::string insertStatement(const std::string& table, const std::vector<std::string>& columns, std::size_t rows) {
    std::string sql = "INSERT INTO " + table + " (";
    for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + columns[i];
    sql += ") VALUES ";
    std::string group = "(";
    for (std::size_t i = 0; i < columns.size(); ++i) group += i ? ", ?" : "?";
    group += ")";
    for (std::size_t row = 0; row < rows; ++row) sql += (row ? ", " : "") + group;
    return sql;
}

std::string sourceId(const char* prefix, std::int64_t id) {
    char text[48];
    std::snprintf(text, sizeof text, "%s%016llx", prefix, static_cast<unsigned long long>(id));
    return text;
}

}  // namespace

LibraryWriter::LibraryWriter(const std::filesystem::path& path, int schemaVersion, bool withVideos) {
    std::filesystem::remove(path);
    if (sqlite3_open(path.c_str(), &mDb) != SQLITE_OK) fail("open " + path.string());
    for (const auto& statement : creationStatements(withVideos)) execute(statement);
    for (const auto& statement : upgradeStatements(kShotwell030SchemaVersion, schemaVersion)) execute(statement);
    insert("VersionTable", {"id", "schema_version", "app_version"},
           {{std::int64_t{1}, std::int64_t{schemaVersion}, std::string("0.30.17")}});
}

LibraryWriter::~LibraryWriter() { sqlite3_close(mDb); }

void LibraryWriter::execute(const std::string& sql, const std::vector<Stored>& parameters) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(mDb, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) fail(sql);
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
    sqlite3_finalize(statement);
    if (stepped != SQLITE_DONE) fail(sql);
}

void LibraryWriter::insert(const std::string& table, const std::vector<std::string>& columns,
                           const std::vector<std::vector<Stored>>& rows) {
    for (std::size_t first = 0; first < rows.size(); first += kRowsPerStatement) {
        const std::size_t count = std::min(kRowsPerStatement, rows.size() - first);
        std::vector<Stored> parameters;
        parameters.reserve(count * columns.size());
        for (std::size_t row = first; row < first + count; ++row)
            parameters.insert(parameters.end(), rows[row].begin(), rows[row].end());
        execute(insertStatement(table, columns, count), parameters);
    }
}

void LibraryWriter::setSchemaVersion(int version) {
    execute("UPDATE VersionTable SET schema_version = ?", {std::int64_t{version}});
}

std::int64_t LibraryWriter::addEvent(const Stored& name) {
    const std::int64_t id = mNextEvent++;
    insert("EventTable", {"id", "name", "primary_photo_id", "time_created"}, {{id, name, std::int64_t{-1}, std::int64_t{0}}});
    return id;
}

std::int64_t LibraryWriter::addPhoto(const PhotoSpec& photo) {
    const std::int64_t id = mNextPhoto++;
    insert("PhotoTable",
           {"id", "filename", "width", "height", "filesize", "timestamp", "exposure_time", "orientation",
            "original_orientation", "import_id", "event_id", "time_created", "flags", "rating", "file_format", "title",
            "comment"},
           {{id, photo.filename, photo.width, photo.height, std::int64_t{1000}, photo.timestamp, photo.exposureTime,
             photo.orientation, photo.originalOrientation, photo.importId, photo.eventId, photo.timeCreated, photo.flags,
             photo.rating, photo.fileFormat, photo.title, photo.comment}});
    return id;
}

std::int64_t LibraryWriter::addVideo(const VideoSpec& video) {
    const std::int64_t id = mNextVideo++;
    insert("VideoTable", {"id", "filename", "width", "height", "exposure_time", "event_id", "flags"},
           {{id, video.filename, std::int64_t{640}, std::int64_t{360}, video.exposureTime, video.eventId, video.flags}});
    return id;
}

std::int64_t LibraryWriter::addTag(const std::string& name, const std::string& photoIdList) {
    const std::int64_t id = mNextTag++;
    insert("TagTable", {"id", "name", "photo_id_list", "time_created"},
           {{id, name, photoIdList.empty() ? Stored{} : Stored{photoIdList}, std::int64_t{0}}});
    return id;
}

std::string LibraryWriter::photoSourceId(std::int64_t id) { return sourceId("thumb", id); }

std::string LibraryWriter::videoSourceId(std::int64_t id) { return sourceId("video-", id); }

std::string LibraryWriter::photoIdList(const std::vector<std::int64_t>& photos, const std::vector<std::int64_t>& videos) {
    std::string list;
    for (const auto id : photos) list += photoSourceId(id) + ",";
    for (const auto id : videos) list += videoSourceId(id) + ",";
    return list;
}

void LibraryWriter::fail(const std::string& what) const {
    throw std::runtime_error(what.substr(0, 200) + ": " + sqlite3_errmsg(mDb));
}

}  // namespace ShotwellTest
