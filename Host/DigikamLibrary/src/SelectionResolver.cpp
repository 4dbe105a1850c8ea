// Resolving a selection: album paths inside collections, tag paths or names, and what lies below them.
#include "SelectionResolver.h"

#include <algorithm>

namespace DigikamLibrary {
namespace {

std::string_view trimmedSlashes(std::string_view path) {
    while (path.starts_with('/')) path.remove_prefix(1);
    while (path.ends_with('/')) path.remove_suffix(1);
    return path;
}

// An album's path as Selection names it: the stored relative path without its slashes.
bool albumMatches(const Album& album, std::string_view wanted, bool orBelow) {
    const std::string_view path = trimmedSlashes(album.relativePath);
    if (path == wanted) return true;
    if (!orBelow) return false;
    if (wanted.empty()) return true;
    return path.size() > wanted.size() && path.starts_with(wanted) && path[wanted.size()] == '/';
}

}  // namespace

Result<ResolvedSelection> resolveSelection(const LibraryTables& tables, const Selection& selection,
                                           const std::string& where) {
    ResolvedSelection resolved;
    resolved.minimumRating = selection.minimumRating;

    if (!selection.albums.empty()) {
        resolved.everyAlbum = false;
        std::vector<bool> chosen(tables.albums.size(), false);
        for (const auto& choice : selection.albums) {
            const std::string_view wanted = trimmedSlashes(choice.path);
            bool found = false;
            for (std::size_t i = 0; i < tables.albums.size(); ++i)
                if (albumMatches(tables.albums[i], wanted, choice.includeSubAlbums)) {
                    chosen[i] = true;
                    found = true;
                }
            if (!found)
                return LibraryError{LibraryError::Kind::NoSuchAlbum,
                                    where + ": no album \"" + std::string(wanted) + "\" in the library"};
        }
        for (std::size_t i = 0; i < tables.albums.size(); ++i)
            if (chosen[i]) resolved.albums.push_back(tables.albums[i].id);
    }

    if (!selection.tags.empty()) {
        resolved.anyTags = false;
        for (const auto& name : selection.tags) {
            const std::string_view wanted = trimmedSlashes(name);
            std::vector<const Tag*> named;
            for (const auto& tag : tables.tags)
                if (!tag.internal && tag.path == wanted) named.push_back(&tag);
            if (named.empty())
                for (const auto& tag : tables.tags)
                    if (!tag.internal && tag.name == wanted) named.push_back(&tag);
            if (named.empty())
                return LibraryError{LibraryError::Kind::NoSuchTag,
                                    where + ": no tag \"" + std::string(wanted) + "\" in the library"};
            for (const Tag* tag : named) {
                resolved.tags.insert(tag->id);
                if (!selection.includeSubTags) continue;
                const std::string prefix = tag->path + "/";
                for (const auto& below : tables.tags)
                    if (below.path.starts_with(prefix)) resolved.tags.insert(below.id);
            }
        }
    }
    return resolved;
}

}  // namespace DigikamLibrary
