// The two kinds of library the behaviour tests run on, and the sample library they read.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DigikamLibrary/DigikamLibrarySource.h"
#include "LibraryWriter.h"

namespace DigikamTest {

/// Where test libraries are made and how the source reaches them.
class Backend {
public:
    virtual ~Backend() = default;
    virtual std::string name() const = 0;
    /// Why this backend cannot run here (tests then skip), or empty.
    virtual std::string unavailable() const { return {}; }
    /// A new empty library named name (unique within a test), made with the shipped schema.
    virtual std::unique_ptr<LibraryBuilder> create(const std::string& name) = 0;
    virtual DigikamLibrary::LibraryLocation location(const std::string& name) = 0;
};

/// SQLite files in folder.
std::unique_ptr<Backend> sqliteBackend(std::filesystem::path folder);
/// Databases on a server reached over socket, read as a user with a password.
std::unique_ptr<Backend> serverBackend(std::string socket, std::string user, std::string password);

/// Ids of what the sample library holds.
struct SampleLibrary {
    std::filesystem::path pictures;  ///< the collection's folder; only b.jpg exists in it
};

/// Fills a library with one collection at folder and these albums and photos:
///   /                 top.jpg
///   /2024             x.png (no information row), clip.mp4 (a video), gone.jpg (trashed)
///   /2024/Holiday     b.jpg (every field), a.CR2 (no rating, dates or comments)
///   /2024/Holiday/Beach  c.heic (rated 5, HEIF)
///   /2024 Trip        d.jpg (rated 2, tagged People)
///   /Ünïcödé          ß.jpg (Japanese title, tagged Places/東京)
/// Tags: People, People/Family, People/Family/Anna, Places, Places/Paris, Places/東京, and digiKam's
/// internal tags below _Digikam_Internal_Tags_ (Color Label Red on b.jpg).
SampleLibrary fillSampleLibrary(LibraryBuilder& library, const std::filesystem::path& folder);

/// The file names of a source's photos, in index order.
std::vector<std::string> namesOf(ExportHost::ExportImageSource& source);

/// The path's identifier as digiKam writes it for a folder named by its path.
std::string pathIdentifier(const std::filesystem::path& folder);

}  // namespace DigikamTest

namespace DigikamTest {

/// The backend this test program runs the shared behaviour tests on; each program defines it.
Backend& testBackend();

}  // namespace DigikamTest
