// Resolving a selection: albums and tags named as digiKam shows them, and what lies below them.
#include "SelectionResolver.h"

#include <unordered_set>

namespace DigikamLibrary {

Result<ResolvedSelection> resolveSelection(const LibraryTables& tables, const Selection& selection,
                                           const std::string& where) {
    ResolvedSelection resolved;
    resolved.minimumRating = selection.minimumRating;

    if (!selection.albums.empty()) {
        resolved.everyAlbum = false;
        std::unordered_set<std::int64_t> chosen;
        for (const auto& choice : selection.albums) {
            auto named = tables.albumNames.idsNamed(choice.path, choice.includeSubAlbums, where);
            if (!named) return named.error();
            chosen.insert(named->begin(), named->end());
        }
        for (const Album& album : tables.albums)
            if (chosen.contains(album.id)) resolved.albums.push_back(album.id);
    }

    if (!selection.tags.empty()) {
        resolved.anyTags = false;
        for (const auto& name : selection.tags) {
            auto named = tables.tagNames.idsNamed(name, selection.includeSubTags, where);
            if (!named) return named.error();
            resolved.tags.insert(named->begin(), named->end());
        }
    }
    return resolved;
}

}  // namespace DigikamLibrary
