// An open darktable library: library.db with the data.db beside it, their schemas checked, film rolls and
// tags read.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ImageSource/PhotoLibrary.h"

namespace DarktableLibrary {

using LibraryError = ImageSource::LibraryError;
template <class T>
using Result = ImageSource::LibraryResult<T>;
using Selection = ImageSource::LibrarySelection;

class Database;
struct LibraryTables;

/// How a library is read.
struct LibraryOptions {
    /// How long a read waits in all for darktable to finish a write to the library (or to pause between
    /// writes) before it fails naming darktable's writes.
    std::chrono::milliseconds busyTimeout{60000};
    /// Told, one line ("Waiting for darktable to finish writing the library…"), when a read has waited a
    /// second for darktable; may be empty.
    std::function<void(const std::string&)> waiting;
};

/// The library.db versions (db_info's "version") this reader accepts: 35 made datetime_taken a number, and
/// every column read here is as it is since then; 36 and 37 (darktable 4.2) changed flags' contents beyond
/// the stars and reject bit, and an index. Later versions may change what is read, so they are refused.
inline constexpr int kOldestLibraryVersion = 35;
inline constexpr int kNewestLibraryVersion = 37;
/// The same for data.db: its tags table has been as read here since 3 (darktable 4.2 writes 9).
inline constexpr int kOldestDataVersion = 3;
inline constexpr int kNewestDataVersion = 9;

/// The library darktable opens when not told otherwise: $XDG_CONFIG_HOME/darktable/library.db when that
/// variable holds an absolute path, else ~/.config/darktable/library.db; none without either variable.
std::optional<std::filesystem::path> defaultLibraryPath();

/// A darktable library opened for reading, while darktable may keep working on it. Both files are read
/// without ever being locked: darktable does not wait for a reader's lock, and its write would fail. A
/// read that darktable wrote during is made again, so that every read sees one state of both files.
///
/// Albums are film rolls, named by their folder ("/home/me/Pictures/2024"); a film roll includes those in
/// folders below it. Tags are darktable's own names, levels separated by "|" ("Places|France|Paris");
/// the levels above a tag are listed as tags too, and darktable's internal tags ("darktable|format|jpg")
/// are none.
class Library final : public ImageSource::PhotoLibrary {
public:
    /// Opens path (library.db, or the folder that holds it) and the data.db beside it, and checks both:
    /// CannotOpen for a missing file (data.db named as such), NotALibrary for a file that is not
    /// darktable's, UnsupportedSchema naming a version outside the known ones, ReadFailed.
    static Result<std::unique_ptr<Library>> open(const std::filesystem::path& path, LibraryOptions options = {});
    ~Library() override;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    /// library.db's and data.db's schema versions.
    int libraryVersion() const { return mLibraryVersion; }
    int dataVersion() const { return mDataVersion; }
    /// How messages name the library: library.db's path.
    const std::string& description() const override { return mDescription; }

    /// Every film roll, in folder order, with the photos (duplicates each counted) it holds.
    Result<std::vector<ImageSource::AlbumInfo>> albums() override;
    /// Every tag and level above one but darktable's internal tags, in path order, each with the photos
    /// that carry it.
    Result<std::vector<ImageSource::TagInfo>> tags() override;
    /// The photos of selection, as DarktableLibrarySource::open reads them.
    Result<std::unique_ptr<ImageSource::RecordImageSource>> openPhotos(const Selection& selection) override;

private:
    friend class DarktableLibrarySource;
    Library(std::unique_ptr<Database> database, std::string description);

    std::unique_ptr<Database> mDatabase;
    std::unique_ptr<LibraryTables> mTables;
    std::string mDescription;
    int mLibraryVersion = 0;
    int mDataVersion = 0;
};

}  // namespace DarktableLibrary
