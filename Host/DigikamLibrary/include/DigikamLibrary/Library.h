// An open digiKam library: its schema checked, its collections, albums and tags read.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DigikamLibrary/LibraryError.h"
#include "DigikamLibrary/LibraryLocation.h"
#include "DigikamLibrary/Selection.h"

namespace DigikamLibrary {

class Connection;
struct LibraryTables;

/// How a library is read.
struct LibraryOptions {
    /// Where warnings go (a collection whose volume is not mounted), one line each; empty means
    /// Foundation::Log.
    std::function<void(const std::string&)> warn;
    /// How long a read waits in all for digiKam to finish a write that holds the SQLite file (a large
    /// scan holds it for many seconds) before it fails naming digiKam's lock.
    std::chrono::milliseconds busyTimeout{60000};
    /// Told, one line ("Waiting for digiKam to finish writing the library…"), when a read has waited a
    /// second for digiKam's lock, so that a front end can say why nothing moves; may be empty.
    std::function<void(const std::string&)> waiting;
    /// How long a connection to the server, and each of its reads, may take.
    std::chrono::milliseconds serverTimeout{5000};
};

using AlbumInfo = ImageSource::AlbumInfo;
using TagInfo = ImageSource::TagInfo;

/// The schema versions (the library's DBVersion setting) this reader accepts.
inline constexpr int kOldestSchemaVersion = 6;
inline constexpr int kNewestSchemaVersion = 17;

/// A digiKam core database opened for reading. SQLite files are opened read-only and hold a read lock
/// only while a query runs, so digiKam may keep working on the library meanwhile.
class Library final : public ImageSource::PhotoLibrary {
public:
    /// Opens and checks the library: it must be a digiKam core database whose schema version lies in
    /// [kOldestSchemaVersion, kNewestSchemaVersion].
    static Result<std::unique_ptr<Library>> open(const LibraryLocation& location, LibraryOptions options = {});
    ~Library() override;
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    /// The library's DBVersion.
    int schemaVersion() const { return mSchemaVersion; }
    /// How messages name the library.
    const std::string& description() const override { return mDescription; }

    /// Every album, in the library's order (collection, then album path), named under its collection's
    /// label; collections hidden in digiKam are left out.
    Result<std::vector<AlbumInfo>> albums() override;
    /// Every tag but digiKam's internal ones, in path order.
    Result<std::vector<TagInfo>> tags() override;
    /// The photos of selection, as DigikamLibrarySource::open reads them.
    Result<std::unique_ptr<ImageSource::RecordImageSource>> openPhotos(const Selection& selection) override;

private:
    friend class DigikamLibrarySource;
    Library(std::unique_ptr<Connection> connection, std::string description, LibraryOptions options);

    std::unique_ptr<Connection> mConnection;
    std::unique_ptr<LibraryTables> mTables;
    std::string mDescription;
    LibraryOptions mOptions;
    int mSchemaVersion = 0;
};

}  // namespace DigikamLibrary
