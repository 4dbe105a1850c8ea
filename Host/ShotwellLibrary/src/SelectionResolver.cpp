// Resolving a selection: events by name, tags by the rules every library names them by, and what lies below them.
#include "SelectionResolver.h"

namespace ShotwellLibrary {

// Turns the names a selection asks for into event ids and tag paths. Each lookup builds a tree of
// names from the tables, holding an id at each name, and the tree does the matching and words the
// error. A part of the selection left empty builds no tree and keeps its default, which filters
// nothing. The first error ends the resolving.
ImageSource::NameTree eventNames(const LibraryTables& tables) {
    ImageSource::NameTree tree(kEventNames, ImageSource::NameTree::ShortForm::None);
    for (const Event& event : tables.events) tree.hold(tree.add(ImageSource::NameTree::kTop, event.name), event.id);
    return tree;
}

ImageSource::NameTree tagNames(const LibraryTables& tables) {
    ImageSource::NameTree tree(ImageSource::kTagNames, ImageSource::NameTree::ShortForm::LastLevel);
    for (std::size_t i = 0; i < tables.tags.size(); ++i)
        tree.hold(tree.childPath(ImageSource::NameTree::kTop, tables.tags[i].path), static_cast<std::int64_t>(i));
    return tree;
}

Result<ResolvedSelection> resolveSelection(const LibraryTables& tables, const Selection& selection,
                                           const std::string& where) {
    ResolvedSelection resolved;
    resolved.minimumRating = selection.minimumRating;

    if (!selection.albums.empty()) {
        resolved.everyEvent = false;
        auto chosen = eventNames(tables).idsOfAlbums(selection.albums, where);
        if (!chosen) return chosen.error();
        // Walks the events rather than the chosen set, so the ids come out in the library's order.
        for (const Event& event : tables.events)
            if (chosen->contains(event.id)) resolved.events.push_back(event.id);
    }

    if (!selection.tags.empty()) {
        resolved.anyTag = false;
        auto chosen = tagNames(tables).idsOfNames(selection.tags, selection.includeSubTags, where);
        if (!chosen) return chosen.error();
        // The position is turned into a path because the photo read reads the tags afresh, and a
        // position in this older list might mean another tag there.
        for (const std::int64_t at : chosen.value()) resolved.tagPaths.insert(tables.tags[static_cast<std::size_t>(at)].path);
    }
    return resolved;
}

}  // namespace ShotwellLibrary
