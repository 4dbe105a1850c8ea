// The library writer: darktable's statements and rows in both files, through the tests' SQLite writer.
#include "LibraryWriter.h"

#include <chrono>

namespace DarktableTest {

// Builds a library through two SQLite writers, one for each file. The constructor makes the
// tables, and rows follow through insert, with ids drawn from counters that start at 1. Those ids
// link rows across calls, so a roll, image or tag is added before anything that refers to it.
std::int64_t darktableTime(int year, int month, int day, int hour, int minute, int second, int microsecond) {
    using namespace std::chrono;
    const sys_days date{std::chrono::year{year} / month / day};
    const sys_days origin{std::chrono::year{1} / January / 1};
    // No time zone enters: 0001-01-02 00:00:01 gives 86,401 seconds, stored as 86,401,000,000.
    return duration_cast<microseconds>(date - origin + hours(hour) + minutes(minute) + seconds(second)).count() +
           microsecond;
}

LibraryBuilder::LibraryBuilder(const std::filesystem::path& folder) : mFolder(folder) {
    // SQLite creates a missing database file but not a missing folder.
    std::filesystem::create_directories(folder);
    mLibrary = std::make_unique<TestSupport::SqliteWriter>(libraryPath());
    mData = std::make_unique<TestSupport::SqliteWriter>(dataPath());
    // The tables must exist before setVersion writes to db_info.
    mLibrary->executeAll(libraryStatements());
    mData->executeAll(dataStatements());
    setVersion(File::Library, std::to_string(kLibraryVersion));
    setVersion(File::Data, std::to_string(kDataVersion));
}

LibraryBuilder::~LibraryBuilder() = default;

void LibraryBuilder::execute(File which, const std::string& sql, const std::vector<Stored>& parameters) {
    writerOf(which).execute(sql, parameters);
}

void LibraryBuilder::insert(File which, const std::string& table, const std::vector<std::string>& columns,
                            const std::vector<std::vector<Stored>>& rows) {
    writerOf(which).insert(table, columns, rows);
}

void LibraryBuilder::begin() {
    mLibrary->begin();
    mData->begin();
}

void LibraryBuilder::commit() {
    // These are two separate transactions: if the second commit throws, the library's rows are
    // already kept.
    mLibrary->commit();
    mData->commit();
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
    // The id is also the group_id, so each image starts as its own group, and version doubles as
    // max_version.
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
    // Image 2 with tag 3 gets 5 << 32, or 21474836480. Image 3 with tag 2 gets the same, which the
    // non-unique position index allows.
    insert(File::Library, "tagged_images", {"imgid", "tagid", "position"}, {{image, tag, (tag + image) << 32}});
}

void LibraryBuilder::setMetadata(std::int64_t image, std::int64_t key, const std::string& value) {
    // A different value under the same key adds a row; an identical one violates metadata_index.
    insert(File::Library, "meta_data", {"id", "key", "value"}, {{image, key, value}});
}

}  // namespace DarktableTest
