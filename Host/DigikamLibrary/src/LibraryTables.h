// The small tables of a library, read whole: collections (album roots), albums and tags.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "AlbumRootPaths.h"
#include "Connection.h"
#include "DigikamLibrary/LibraryError.h"
#include "ImageSource/LibraryNaming.h"

namespace DigikamLibrary {

struct AlbumRoot {
    std::int64_t id = 0;
    std::string label;   ///< as digiKam shows it: its folder when it has none
    std::string folder;  ///< on this machine; the specific path when the volume is not mounted
};

struct Album {
    std::int64_t id = 0;
    std::int64_t root = 0;
    std::string relativePath;  ///< as stored: "/" for the top, "/2024/Holiday" below
    std::vector<std::string> components;  ///< relativePath's folder names from the top: {"2024", "Holiday"}
    std::string folder;        ///< the root's folder and the relative path
    std::uint32_t order = 0;   ///< position in the library's order
};

struct Tag {
    std::int64_t id = 0;
    std::int64_t parent = 0;
    std::string name;
    std::string path;  ///< names from the top, joined by "/"
    bool internal = false;
};

struct LibraryTables {
    std::vector<AlbumRoot> roots;
    std::vector<Album> albums;  ///< in the library's order: collection, then album path by path component
    std::vector<Tag> tags;      ///< in path order
    std::unordered_map<std::int64_t, std::size_t> albumAt;  ///< album id → position in albums
    std::unordered_map<std::int64_t, std::size_t> tagAt;    ///< tag id → position in tags
    /// Albums as digiKam shows them, each collection a node at the top named by its label; ids are album ids.
    ImageSource::NameTree albumNames{ImageSource::kAlbumNames, ImageSource::NameTree::ShortForm::BelowTop};
    /// Tags but the internal ones, below their parents; ids are tag ids.
    ImageSource::NameTree tagNames{ImageSource::kTagNames, ImageSource::NameTree::ShortForm::LastLevel};
};

/// How many levels deep tags are followed; deeper ones are left out.
inline constexpr std::size_t kMaxTagDepth = 256;

/// Reads the three tables in one read. A collection whose folder cannot be found or is missing is warned
/// about once, as is each collection hidden in digiKam, which is left out with its albums and photos,
/// as are tags deeper than kMaxTagDepth, collections whose folder holds a NUL byte, and albums whose
/// path leaves their collection (a ".." component) or holds a NUL byte, which are left out.
Result<LibraryTables> readLibraryTables(Connection& connection, const std::string& where,
                                        const VolumeTables& volumes,
                                        const std::function<void(const std::string&)>& warn);

/// A stored name or path as a message shows it: a NUL byte as "\0", which would end the line for many
/// a reader.
std::string shownPath(std::string path);

/// The folder names of an album path from the top, as the library's tree has them: slashes separate,
/// empty names are none, and nothing else is read into them ("." and ".." are names too).
std::vector<std::string> albumComponents(std::string_view path);

}  // namespace DigikamLibrary
