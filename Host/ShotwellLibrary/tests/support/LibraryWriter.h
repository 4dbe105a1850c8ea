// Writing Shotwell libraries for tests and benchmarks: Shotwell's tables, then events, photos, videos, tags.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ShotwellSchema.h"
#include "TestSupport/SqliteWriter.h"

namespace ShotwellTest {

/// A value to store; monostate is NULL.
using Stored = TestSupport::Stored;

/// One photo row as a test describes it; the defaults are what Shotwell stores for a photo it imports
/// without metadata.
struct PhotoSpec {
    std::string filename;  ///< absolute, as Shotwell stores it
    Stored width = std::int64_t{640};
    Stored height = std::int64_t{480};
    Stored timestamp = std::int64_t{0};
    Stored exposureTime = std::int64_t{0};
    Stored orientation = std::int64_t{1};
    Stored originalOrientation = std::int64_t{1};
    Stored importId = std::int64_t{0};
    Stored eventId = std::int64_t{-1};
    Stored timeCreated = std::int64_t{0};
    Stored flags = std::int64_t{0};
    Stored rating = std::int64_t{0};
    Stored fileFormat = std::int64_t{0};
    Stored title = std::string();
    Stored comment = std::string();
};

/// One video row.
struct VideoSpec {
    std::string filename;
    Stored exposureTime = std::int64_t{0};
    Stored eventId = std::int64_t{-1};
    Stored flags = std::int64_t{0};
};

/// A new SQLite file (replacing what is there) made with Shotwell's statements and version; filled
/// through the calls below, each throwing std::runtime_error with SQLite's message.
class LibraryWriter {
public:
    explicit LibraryWriter(const std::filesystem::path& path, int schemaVersion = kShotwell030SchemaVersion,
                           bool withVideos = true);

    void execute(const std::string& sql, const std::vector<Stored>& parameters = {}) { mFile.execute(sql, parameters); }
    /// Inserts rows into table's columns, many rows per statement.
    void insert(const std::string& table, const std::vector<std::string>& columns,
                const std::vector<std::vector<Stored>>& rows) {
        mFile.insert(table, columns, rows);
    }
    void begin() { mFile.begin(); }
    void commit() { mFile.commit(); }

    /// Replaces the recorded schema version.
    void setSchemaVersion(int version);
    /// name NULL or empty: an event that Shotwell names by its first day.
    std::int64_t addEvent(const Stored& name = {});
    std::int64_t addPhoto(const PhotoSpec& photo);
    std::int64_t addVideo(const VideoSpec& video);
    /// A tag row as stored: a hierarchical name begins with "/" ("/places/Europe"); photoIdList as
    /// Shotwell writes it (photoSourceId and videoSourceId of each, each followed by ",").
    std::int64_t addTag(const std::string& name, const std::string& photoIdList);

    /// "thumb" and the id in 16 hex digits; "video-" and the same.
    static std::string photoSourceId(std::int64_t id);
    static std::string videoSourceId(std::int64_t id);
    /// Every id's source id followed by a comma.
    static std::string photoIdList(const std::vector<std::int64_t>& photos, const std::vector<std::int64_t>& videos = {});

private:
    TestSupport::SqliteWriter mFile;
    std::int64_t mNextEvent = 1, mNextPhoto = 1, mNextVideo = 1, mNextTag = 1;
};

}  // namespace ShotwellTest
