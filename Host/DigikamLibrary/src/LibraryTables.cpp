// Reading collections, albums and tags, and putting them in the library's order.
#include "LibraryTables.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <unordered_set>

#include "ImageSource/PhotoLibrary.h"

namespace DigikamLibrary {
namespace {

// digiKam's internal tags (colour and pick labels, version marks, face-scan marks) carry this
// property, as does their common parent; the server's schema adds a root tag above the top level.
constexpr std::string_view kInternalTagProperty = "internalTag";
constexpr std::string_view kInternalTagsParent = "_Digikam_Internal_Tags_";
constexpr std::string_view kServerRootTag = "_Digikam_root_tag_";
// AlbumRoots.status of a collection the user hid in digiKam.
constexpr std::int64_t kHiddenCollection = 2;

std::string folderOf(const std::string& rootFolder, const std::string& relativePath) {
    if (relativePath.empty() || relativePath == "/") return rootFolder;
    std::string folder = rootFolder;
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    if (!relativePath.starts_with('/')) folder += '/';
    return folder + relativePath;
}

// An album that leaves its collection would export the files of another folder as its own, and
// one whose path a NUL cuts short would read another folder's files.
std::optional<std::string> whyLeftOut(const Album& album) {
    if (album.relativePath.find('\0') != std::string::npos) return "its path holds a NUL byte";
    for (const std::string& name : album.components)
        if (name == "..") return "its path leaves the collection";
    return std::nullopt;
}

// Each tag's path and internal mark are built once, from its parent's, in id order; a chain that
// loops is cut where it comes back, one that breaks ends there. Tags deeper than kMaxTagDepth are
// left out with one warning, so that no path grows past that many names.
void completeTags(std::vector<Tag>& tags, const std::unordered_set<std::int64_t>& markedInternal,
                  const std::string& where, const std::function<void(const std::string&)>& warn) {
    std::sort(tags.begin(), tags.end(), [](const Tag& a, const Tag& b) { return a.id < b.id; });
    std::unordered_map<std::int64_t, std::size_t> indexOf;
    for (std::size_t i = 0; i < tags.size(); ++i) indexOf.emplace(tags[i].id, i);
    enum class State : unsigned char { Unseen, Walking, Done };
    struct Known {
        State state = State::Unseen;
        bool marksBelow = false;  // the tags below it are internal
        bool tooDeep = false;
        std::size_t depth = 0;
    };
    std::vector<Known> known(tags.size());
    auto parentOf = [&](std::size_t at) -> std::optional<std::size_t> {
        const auto parent = indexOf.find(tags[at].parent);
        if (parent == indexOf.end()) return std::nullopt;
        return parent->second;
    };

    std::vector<std::size_t> walk;
    std::size_t leftOut = 0;
    const Tag* firstLeftOut = nullptr;
    for (std::size_t start = 0; start < tags.size(); ++start) {
        // Up to the top, a tag built before, or one of this walk (a loop)...
        for (std::optional<std::size_t> at = start; at && known[*at].state == State::Unseen; at = parentOf(*at)) {
            known[*at].state = State::Walking;
            walk.push_back(*at);
        }
        // ...and down again, each tag from the one above it.
        for (; !walk.empty(); walk.pop_back()) {
            const std::size_t at = walk.back();
            Tag& tag = tags[at];
            const auto parentAt = parentOf(at);
            const bool fromParent = parentAt && known[*parentAt].state == State::Done;
            const Known* parent = fromParent ? &known[*parentAt] : nullptr;
            Known& own = known[at];
            own.state = State::Done;
            if (tag.name == kServerRootTag && tag.parent < 0) {
                tag.internal = true;
                continue;
            }
            own.depth = (parent ? parent->depth : 0) + 1;
            own.tooDeep = (parent && parent->tooDeep) || own.depth > kMaxTagDepth;
            if (own.tooDeep) {
                if (leftOut++ == 0) firstLeftOut = &tag;
                continue;
            }
            own.marksBelow = (parent && parent->marksBelow) || markedInternal.contains(tag.id) ||
                             tag.name == kInternalTagsParent;
            tag.internal = own.marksBelow;
            const std::string* above = fromParent ? &tags[*parentAt].path : nullptr;
            tag.path = above == nullptr || above->empty() ? tag.name : *above + "/" + tag.name;
        }
    }
    if (leftOut == 0) return;
    warn(where + ": " + std::to_string(leftOut) + (leftOut == 1 ? " tag lies" : " tags lie") + " more than " +
         std::to_string(kMaxTagDepth) + " levels deep and " + (leftOut == 1 ? "is" : "are") +
         " left out, the first named \"" + firstLeftOut->name + "\"");
    std::size_t kept = 0;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (known[i].tooDeep) continue;
        if (kept != i) tags[kept] = std::move(tags[i]);
        ++kept;
    }
    tags.resize(kept);
}

// The names digiKam shows: each collection a top node of its label with its albums below it, and the
// tags below their parents.
void nameTheTree(LibraryTables& tables) {
    using ImageSource::NameTree;
    std::unordered_map<std::int64_t, std::size_t> topOf;
    for (const AlbumRoot& root : tables.roots) topOf[root.id] = tables.albumNames.add(NameTree::kTop, root.label);
    for (const Album& album : tables.albums) {
        std::size_t node = topOf.at(album.root);
        for (const std::string& name : album.components) node = tables.albumNames.child(node, name);
        tables.albumNames.hold(node, album.id);
    }
    // Path order puts each tag after its parent; a parent the tree lacks (an internal one, the server's
    // root tag) puts its tags at the top.
    for (const Tag& tag : tables.tags) {
        if (tag.internal) continue;
        const auto parent = tables.tagNames.nodeHolding(tag.parent);
        tables.tagNames.hold(tables.tagNames.add(parent.value_or(NameTree::kTop), tag.name), tag.id);
    }
}

}  // namespace

std::string shownPath(std::string path) {
    for (std::size_t at = path.find('\0'); at != std::string::npos; at = path.find('\0', at + 2))
        path.replace(at, 1, "\\0");
    return path;
}

std::vector<std::string> albumComponents(std::string_view path) {
    std::vector<std::string> components;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        if (slash != 0) components.emplace_back(path.substr(0, slash));
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    }
    return components;
}

Result<LibraryTables> readLibraryTables(Connection& connection, const std::string& where,
                                        const VolumeTables& volumes,
                                        const std::function<void(const std::string&)>& warn) {
    LibraryTables tables;
    ReadScope read(connection);
    if (auto begun = read.begin(); !begun)
        return readFailed(where, "starting to read the collections, albums and tags", begun.error());

    struct StoredRoot {
        AlbumRoot root;
        std::string identifier, specificPath;
        std::int64_t status = 0;
    };
    std::vector<StoredRoot> stored;
    const auto rootsRead = connection.query(
        "SELECT id, label, identifier, specificPath, status FROM AlbumRoots ORDER BY id", {}, [&](const Row& row) {
            stored.push_back({{row.integer(0).value_or(0), std::string(row.text(1).value_or("")), {}},
                              std::string(row.text(2).value_or("")),
                              std::string(row.text(3).value_or("")),
                              row.integer(4).value_or(0)});
        });
    if (!rootsRead) return readFailed(where, "reading the collections", rootsRead.error());
    for (auto& [root, identifier, specificPath, status] : stored) {
        if (status == kHiddenCollection) {
            warn(where + ": collection \"" + root.label + "\" is hidden in digiKam and left out");
            continue;
        }
        const auto folder = albumRootFolder(identifier, specificPath, volumes);
        if (folder) {
            root.folder = *folder;
        } else {
            root.folder = specificPath;
            warn(where + ": collection \"" + root.label + "\" (" + identifier + "): " + folder.error().message +
                 "; its photos' paths start at " + specificPath);
        }
        // A folder that a NUL cuts short names another folder to the system than to the export.
        if (root.folder.find('\0') != std::string::npos) {
            warn(where + ": collection \"" + root.label + "\" is left out: its folder \"" + shownPath(root.folder) +
                 "\" holds a NUL byte");
            continue;
        }
        std::error_code failed;
        if (folder && !std::filesystem::is_directory(root.folder, failed))
            warn(where + ": collection \"" + root.label + "\" (" + identifier + "): its folder " + root.folder +
                 " is missing; its photos' paths start there");
        // digiKam names a collection without a label by its folder.
        if (root.label.empty()) root.label = root.folder;
        tables.roots.push_back(std::move(root));
    }

    std::unordered_map<std::int64_t, std::size_t> rootAt;
    for (std::size_t i = 0; i < tables.roots.size(); ++i) rootAt[tables.roots[i].id] = i;
    const auto albumsRead = connection.query(
        "SELECT id, albumRoot, relativePath FROM Albums ORDER BY id", {}, [&](const Row& row) {
            Album album{row.integer(0).value_or(0), row.integer(1).value_or(0),
                        std::string(row.text(2).value_or("/")), {}, {}, 0};
            const auto root = rootAt.find(album.root);
            if (root == rootAt.end()) return;  // an album of a removed collection
            album.components = albumComponents(album.relativePath);
            if (const auto why = whyLeftOut(album)) {
                warn(where + ": album \"" + shownPath(album.relativePath) + "\" of collection \"" +
                     tables.roots[root->second].label + "\" is left out: " + *why);
                return;
            }
            album.folder = folderOf(tables.roots[root->second].folder, album.relativePath);
            tables.albums.push_back(std::move(album));
        });
    if (!albumsRead) return readFailed(where, "reading the albums", albumsRead.error());
    std::sort(tables.albums.begin(), tables.albums.end(), [&](const Album& a, const Album& b) {
        if (a.root != b.root) return rootAt[a.root] < rootAt[b.root];
        return ImageSource::pathBefore(a.relativePath, b.relativePath);
    });
    for (std::size_t i = 0; i < tables.albums.size(); ++i) {
        tables.albums[i].order = static_cast<std::uint32_t>(i);
        tables.albumAt[tables.albums[i].id] = i;
    }

    const auto tagsRead = connection.query("SELECT id, pid, name FROM Tags", {}, [&](const Row& row) {
        tables.tags.push_back({row.integer(0).value_or(0), row.integer(1).value_or(0),
                               std::string(row.text(2).value_or("")), {}, false});
    });
    if (!tagsRead) return readFailed(where, "reading the tags", tagsRead.error());
    std::unordered_set<std::int64_t> markedInternal;
    const Parameter property{std::string(kInternalTagProperty)};
    const auto markedRead = connection.query("SELECT tagid FROM TagProperties WHERE property = ?",
                                             std::span(&property, 1), [&](const Row& row) {
                                                 if (auto id = row.integer(0)) markedInternal.insert(*id);
                                             });
    if (!markedRead) return readFailed(where, "reading the tags' properties", markedRead.error());
    completeTags(tables.tags, markedInternal, where, warn);
    std::sort(tables.tags.begin(), tables.tags.end(), [](const Tag& a, const Tag& b) {
        return ImageSource::pathBefore(a.path, b.path) || (a.path == b.path && a.id < b.id);
    });
    for (std::size_t i = 0; i < tables.tags.size(); ++i) tables.tagAt[tables.tags[i].id] = i;
    nameTheTree(tables);
    return tables;
}

}  // namespace DigikamLibrary
