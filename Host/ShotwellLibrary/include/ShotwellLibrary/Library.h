// An open Shotwell library: its schema checked, its events and tags read.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ImageSource/PhotoLibrary.h"
#include "ShotwellLibrary/LibraryLocation.h"

namespace SqliteReader {
class Database;
}  // namespace SqliteReader

namespace ShotwellLibrary {

using Database = SqliteReader::Database;
struct LibraryTables;

using LibraryError = ImageSource::LibraryError;
template <class T>
using Result = ImageSource::LibraryResult<T>;
using Selection = ImageSource::LibrarySelection;
using AlbumInfo = ImageSource::AlbumInfo;
using TagInfo = ImageSource::TagInfo;

/// How a library is read.
struct LibraryOptions {
    /// How long a read waits in all for Shotwell to finish a write that holds the file before it fails
    /// naming Shotwell's lock.
    std::chrono::milliseconds busyTimeout{60000};
    /// Told, one line ("Waiting for Shotwell to finish writing the library…"), when a read has waited a
    /// second for Shotwell's lock; may be empty.
    std::function<void(const std::string&)> waiting;
};

/// The schema versions (VersionTable.schema_version) this reader accepts: 17 gave PhotoTable its
/// comment column; up to 24 the columns read here keep their meaning, but for 24's unset exposure
/// time, which is NULL from then on (0 before).
inline constexpr int kOldestSchemaVersion = 17;
inline constexpr int kNewestSchemaVersion = 24;

/// A Shotwell library (photo.db) opened for reading. The file is opened read-only and a read lock is
/// held only while a read runs, so Shotwell may keep working on the library meanwhile.
///
/// Its albums are Shotwell's events, as Shotwell shows them: those holding a photo or video outside
/// the trash, named by their name, else by the local day of their first exposure ("2024-05-01"),
/// else "Event <id>"; ordered by that first exposure, events without one last. An album named in a
/// selection stands for every event of that name; events hold no events, so sub-albums change
/// nothing. Its tags are Shotwell's: a hierarchical tag "/places/Europe" has the path
/// "places/Europe" and the name "Europe", and Shotwell lists a photo at every level of the
/// hierarchy, so a photo tagged "places/Europe" carries "places" too.
class Library final : public ImageSource::PhotoLibrary {
public:
    /// Opens and checks the library at path (a file, or a folder as libraryFile says): it must be a
    /// Shotwell library whose schema version lies in [kOldestSchemaVersion, kNewestSchemaVersion].
    /// Errors: CannotOpen (a missing or unreadable file), NotALibrary, UnsupportedSchema naming the
    /// version, ReadFailed.
    static Result<std::unique_ptr<Library>> open(const std::filesystem::path& path = defaultLibraryPath(),
                                                 LibraryOptions options = {});
    ~Library() override;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    int schemaVersion() const;
    /// The database file's path.
    const std::string& description() const override { return mDescription; }

    /// Every event shown, in the library's order; folder and collection are empty.
    Result<std::vector<AlbumInfo>> albums() override;
    /// Every tag, in path order, with the photos (outside the trash) it lists.
    Result<std::vector<TagInfo>> tags() override;
    /// The photos of selection, as ShotwellLibrarySource::open reads them.
    Result<std::unique_ptr<ImageSource::RecordImageSource>> openPhotos(const Selection& selection) override;

private:
    friend class ShotwellLibrarySource;
    Library(std::unique_ptr<Database> database, std::string description);

    std::unique_ptr<Database> mDatabase;
    std::unique_ptr<LibraryTables> mTables;
    std::string mDescription;
};

}  // namespace ShotwellLibrary
