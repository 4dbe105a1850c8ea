// Writing darktable libraries for tests and benchmarks: darktable's schema, then film rolls, images, tags
// and metadata.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DarktableSchema.h"
#include "TestSupport/SqliteWriter.h"

namespace DarktableTest {

/// A value to store; monostate is NULL.
using Stored = TestSupport::Stored;

/// Which of the two files.
enum class File { Library, Data };

/// darktable's flags of an image imported with one star (as it rates on import), from a file of low
/// dynamic range, without legacy presets.
inline constexpr std::int64_t kImportedFlags = 1024 | 32 | 1;

/// One image row as a test describes it; ids are given by the builder.
struct ImageSpec {
    std::int64_t filmRoll = 0;
    std::string filename;
    std::int64_t version = 0;
    std::int64_t flags = kImportedFlags;
    Stored datetimeTaken;
    Stored orientation = std::int64_t{0};
    Stored width, height;
    Stored importTimestamp, changeTimestamp;
};

/// The microseconds since 0001-01-01 00:00 that darktable stores for a date and time.
std::int64_t darktableTime(int year, int month, int day, int hour, int minute, int second, int microsecond = 0);

/// A library.db and the data.db beside it in one folder, made anew (what was there is replaced) with
/// darktable's statements and their schema versions, then filled through the calls below. Every call
/// throws std::runtime_error with SQLite's message when a statement fails.
class LibraryBuilder {
public:
    explicit LibraryBuilder(const std::filesystem::path& folder);
    ~LibraryBuilder();
    LibraryBuilder(const LibraryBuilder&) = delete;
    LibraryBuilder& operator=(const LibraryBuilder&) = delete;

    std::filesystem::path libraryPath() const { return mFolder / "library.db"; }
    std::filesystem::path dataPath() const { return mFolder / "data.db"; }

    /// Runs one statement on file with its placeholders bound in order.
    void execute(File file, const std::string& sql, const std::vector<Stored>& parameters = {});
    /// Inserts rows into table's columns, many rows per statement.
    void insert(File file, const std::string& table, const std::vector<std::string>& columns,
                const std::vector<std::vector<Stored>>& rows);
    /// Holds both files' writes in one transaction each until commit().
    void begin();
    void commit();
    /// db_info's version of file.
    void setVersion(File file, const std::string& version);

    std::int64_t addFilmRoll(const std::string& folder);
    std::int64_t addImage(const ImageSpec& image);
    std::int64_t addTag(const std::string& name);
    void tagImage(std::int64_t image, std::int64_t tag);
    /// key: darktable's metadata number (2 title, 3 description).
    void setMetadata(std::int64_t image, std::int64_t key, const std::string& value);

private:
    TestSupport::SqliteWriter& writerOf(File which) const { return which == File::Library ? *mLibrary : *mData; }

    std::filesystem::path mFolder;
    std::unique_ptr<TestSupport::SqliteWriter> mLibrary, mData;
    std::int64_t mNextRoll = 1, mNextImage = 1, mNextTag = 1;
};

}  // namespace DarktableTest
