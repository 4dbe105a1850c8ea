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

// Albums are compared as the library's tree has them, folder name by folder name: one lies below
// another when the other's names begin its own.
bool albumMatches(const Album& album, const std::vector<std::string>& wanted, bool orBelow) {
    if (album.components.size() < wanted.size() || (!orBelow && album.components.size() != wanted.size()))
        return false;
    return std::equal(wanted.begin(), wanted.end(), album.components.begin());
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
            const std::vector<std::string> components = albumComponents(wanted);
            bool found = false;
            for (std::size_t i = 0; i < tables.albums.size(); ++i)
                if (albumMatches(tables.albums[i], components, choice.includeSubAlbums)) {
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
