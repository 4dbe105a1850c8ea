// Resolving a selection: albums and tags named as digiKam shows them, and what lies below them.
#include "SelectionResolver.h"

namespace DigikamLibrary {

Result<ResolvedSelection> resolveSelection(const LibraryTables& tables, const Selection& selection,
                                           const std::string& where) {
    ResolvedSelection resolved;
    resolved.minimumRating = selection.minimumRating;

    if (!selection.albums.empty()) {
        resolved.everyAlbum = false;
        auto chosen = tables.albumNames.idsOfAlbums(selection.albums, where);
        if (!chosen) return chosen.error();
        for (const Album& album : tables.albums)
            if (chosen->contains(album.id)) resolved.albums.push_back(album.id);
    }

    if (!selection.tags.empty()) {
        resolved.anyTags = false;
        auto chosen = tables.tagNames.idsOfNames(selection.tags, selection.includeSubTags, where);
        if (!chosen) return chosen.error();
        resolved.tags.insert(chosen->begin(), chosen->end());
    }
    return resolved;
}

}  // namespace DigikamLibrary
