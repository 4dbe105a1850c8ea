// Reading collections, albums and tags, and putting them in the library's order.
#include "LibraryTables.h"

#include <algorithm>
#include <unordered_set>

namespace DigikamLibrary {
namespace {

// digiKam's internal tags (colour and pick labels, version marks, face-scan marks) carry this
// property, as does their common parent; the server's schema adds a root tag above the top level.
constexpr std::string_view kInternalTagProperty = "internalTag";
constexpr std::string_view kInternalTagsParent = "_Digikam_Internal_Tags_";
constexpr std::string_view kServerRootTag = "_Digikam_root_tag_";

LibraryError readFailed(const std::string& where, const QueryError& error) {
    return {LibraryError::Kind::ReadFailed, where + ": " + error.message};
}

std::string folderOf(const std::string& rootFolder, const std::string& relativePath) {
    if (relativePath.empty() || relativePath == "/") return rootFolder;
    std::string folder = rootFolder;
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    if (!relativePath.starts_with('/')) folder += '/';
    return folder + relativePath;
}

// Tag paths and internal marks follow the parent chain; a chain that loops or breaks ends there.
void completeTags(std::vector<Tag>& tags, const std::unordered_set<std::int64_t>& markedInternal) {
    std::unordered_map<std::int64_t, const Tag*> byId;
    for (const auto& tag : tags) byId[tag.id] = &tag;
    for (auto& tag : tags) {
        std::vector<const Tag*> chain{&tag};
        std::unordered_set<std::int64_t> seen{tag.id};
        for (auto parent = byId.find(tag.parent); parent != byId.end() && seen.insert(parent->first).second;
             parent = byId.find(parent->second->parent))
            chain.push_back(parent->second);
        std::string path;
        for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
            const Tag& step = **link;
            if (step.name == kServerRootTag && step.parent < 0) continue;
            if (markedInternal.contains(step.id) || step.name == kInternalTagsParent)
                tag.internal = true;
            if (!path.empty()) path += '/';
            path += step.name;
        }
        if (tag.name == kServerRootTag && tag.parent < 0) tag.internal = true;
        tag.path = std::move(path);
    }
}

}  // namespace

bool albumPathBefore(std::string_view a, std::string_view b) {
    // '/' sorts before every other byte, so that "2024/Holiday" follows "2024" before "2024 Trip" does.
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (a[i] == b[i]) continue;
        if (a[i] == '/') return true;
        if (b[i] == '/') return false;
        return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    }
    return a.size() < b.size();
}

Result<LibraryTables> readLibraryTables(Connection& connection, const std::string& where,
                                        const VolumeTables& volumes,
                                        const std::function<void(const std::string&)>& warn) {
    LibraryTables tables;
    ReadScope read(connection);
    if (auto begun = read.begin(); !begun) return readFailed(where, begun.error());

    struct StoredRoot {
        AlbumRoot root;
        std::string identifier, specificPath;
    };
    std::vector<StoredRoot> stored;
    const auto rootsRead = connection.query(
        "SELECT id, label, identifier, specificPath FROM AlbumRoots ORDER BY id", {}, [&](const Row& row) {
            stored.push_back({{row.integer(0).value_or(0), std::string(row.text(1).value_or("")), {}},
                              std::string(row.text(2).value_or("")),
                              std::string(row.text(3).value_or(""))});
        });
    if (!rootsRead) return readFailed(where, rootsRead.error());
    for (auto& [root, identifier, specificPath] : stored) {
        if (auto folder = albumRootFolder(identifier, specificPath, volumes)) {
            root.folder = std::move(*folder);
        } else {
            root.folder = specificPath;
            warn(where + ": collection \"" + root.label + "\" (" + identifier + "): " + folder.error().message +
                 "; its photos' paths start at " + specificPath);
        }
        tables.roots.push_back(std::move(root));
    }

    std::unordered_map<std::int64_t, std::size_t> rootAt;
    for (std::size_t i = 0; i < tables.roots.size(); ++i) rootAt[tables.roots[i].id] = i;
    const auto albumsRead = connection.query("SELECT id, albumRoot, relativePath FROM Albums", {}, [&](const Row& row) {
        Album album{row.integer(0).value_or(0), row.integer(1).value_or(0), std::string(row.text(2).value_or("/")), {}, 0};
        const auto root = rootAt.find(album.root);
        if (root == rootAt.end()) return;  // an album of a removed collection
        album.folder = folderOf(tables.roots[root->second].folder, album.relativePath);
        tables.albums.push_back(std::move(album));
    });
    if (!albumsRead) return readFailed(where, albumsRead.error());
    std::sort(tables.albums.begin(), tables.albums.end(), [&](const Album& a, const Album& b) {
        if (a.root != b.root) return rootAt[a.root] < rootAt[b.root];
        return albumPathBefore(a.relativePath, b.relativePath);
    });
    for (std::size_t i = 0; i < tables.albums.size(); ++i) {
        tables.albums[i].order = static_cast<std::uint32_t>(i);
        tables.albumAt[tables.albums[i].id] = i;
    }

    const auto tagsRead = connection.query("SELECT id, pid, name FROM Tags", {}, [&](const Row& row) {
        tables.tags.push_back({row.integer(0).value_or(0), row.integer(1).value_or(0),
                               std::string(row.text(2).value_or("")), {}, false});
    });
    if (!tagsRead) return readFailed(where, tagsRead.error());
    std::unordered_set<std::int64_t> markedInternal;
    const Parameter property{std::string(kInternalTagProperty)};
    const auto markedRead = connection.query("SELECT tagid FROM TagProperties WHERE property = ?",
                                             std::span(&property, 1), [&](const Row& row) {
                                                 if (auto id = row.integer(0)) markedInternal.insert(*id);
                                             });
    if (!markedRead) return readFailed(where, markedRead.error());
    completeTags(tables.tags, markedInternal);
    std::sort(tables.tags.begin(), tables.tags.end(), [](const Tag& a, const Tag& b) {
        return albumPathBefore(a.path, b.path) || (a.path == b.path && a.id < b.id);
    });
    for (std::size_t i = 0; i < tables.tags.size(); ++i) tables.tagAt[tables.tags[i].id] = i;
    return tables;
}

}  // namespace DigikamLibrary
