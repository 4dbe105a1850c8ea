// The library writer: Shotwell's statements and rows, through the tests' SQLite writer.
#include "LibraryWriter.h"

#include <cstdio>

namespace ShotwellTest {
namespace {

// Builds a Shotwell library for a test: the constructor makes the tables and the version row, then
// each add call writes one row and returns its id. Ids come from one counter per table, starting
// at 1, so they are known without asking SQLite. Those ids link the rows: an event's id goes into
// a photo or video, and photo and video ids become the hexadecimal source ids of a tag's list.
std::string sourceId(const char* prefix, std::int64_t id) {
    char text[48];
    std::snprintf(text, sizeof text, "%s%016llx", prefix, static_cast<unsigned long long>(id));
    return text;
}

}  // namespace

LibraryWriter::LibraryWriter(const std::filesystem::path& path, int schemaVersion, bool withVideos) : mFile(path) {
    mFile.executeAll(creationStatements(withVideos));
    // Must follow the creation, as it alters those tables. Version 24 gains the GPS columns;
    // version 20 or lower gains nothing.
    mFile.executeAll(upgradeStatements(kShotwell030SchemaVersion, schemaVersion));
    insert("VersionTable", {"id", "schema_version", "app_version"},
           {{std::int64_t{1}, std::int64_t{schemaVersion}, std::string("0.30.17")}});
}

// Changes only the recorded number; no column is added or removed.
void LibraryWriter::setSchemaVersion(int version) {
    execute("UPDATE VersionTable SET schema_version = ?", {std::int64_t{version}});
}

std::int64_t LibraryWriter::addEvent(const Stored& name) {
    // Rows written through insert() with ids of their own do not move this counter, so a later add
    // can collide with them.
    const std::int64_t id = mNextEvent++;
    insert("EventTable", {"id", "name", "primary_photo_id", "time_created"}, {{id, name, std::int64_t{-1}, std::int64_t{0}}});
    return id;
}

std::int64_t LibraryWriter::addPhoto(const PhotoSpec& photo) {
    const std::int64_t id = mNextPhoto++;
    // Columns not named here take the table's default or NULL: editable_id becomes -1, md5 NULL. A
    // filename used twice fails, as the column is UNIQUE.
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
    // Fails in a library made without videos, which has no VideoTable.
    insert("VideoTable", {"id", "filename", "width", "height", "exposure_time", "event_id", "flags"},
           {{id, video.filename, std::int64_t{640}, std::int64_t{360}, video.exposureTime, video.eventId, video.flags}});
    return id;
}

std::int64_t LibraryWriter::addTag(const std::string& name, const std::string& photoIdList) {
    const std::int64_t id = mNextTag++;
    // An empty list is stored as NULL; to store empty text, use insert().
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

}  // namespace ShotwellTest
