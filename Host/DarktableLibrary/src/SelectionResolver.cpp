// Resolving a selection: folders and tags by the rules every library names them by, and what lies below them.
#include "SelectionResolver.h"

#include <unordered_set>

namespace DarktableLibrary {

// Turns the folders and tag names of a selection into ids by way of two name trees, built afresh
// from the tables when the selection needs them. resolveSelection leaves everyRoll or anyTag true
// for an empty list, which readers take as no filter, and returns the first error a name causes.
ImageSource::NameTree rollNames(const LibraryTables& tables) {
    ImageSource::NameTree tree(kRollNames, ImageSource::NameTree::ShortForm::None);
    for (const FilmRoll& roll : tables.rolls)
        tree.hold(tree.childPath(ImageSource::NameTree::kTop, roll.folder), roll.id);
    return tree;
}

ImageSource::NameTree tagNames(const LibraryTables& tables) {
    ImageSource::NameTree tree(kTagNames, ImageSource::NameTree::ShortForm::LastLevel);
    for (const TagNode& tag : tables.tags) {
        const std::size_t node = tree.childPath(ImageSource::NameTree::kTop, tag.path);
        // The optional is tested, not the number, because 0 is a valid tag id. A level without an
        // id gets its path in the tree but holds nothing.
        if (tag.id) tree.hold(node, *tag.id);
    }
    return tree;
}

Result<ResolvedSelection> resolveSelection(const LibraryTables& tables, const Selection& selection,
                                           const std::string& where) {
    ResolvedSelection resolved;
    resolved.minimumRating = selection.minimumRating;

    if (!selection.albums.empty()) {
        resolved.everyRoll = false;
        auto chosen = rollNames(tables).idsOfAlbums(selection.albums, where);
        if (!chosen) return chosen.error();
        // Walking the table instead of the chosen ids keeps rolls in folder order and lists a roll
        // once, even when several albums cover it.
        for (const FilmRoll& roll : tables.rolls)
            if (chosen->contains(roll.id)) resolved.rolls.push_back(roll.id);
    }

    if (!selection.tags.empty()) {
        resolved.anyTag = false;
        const ImageSource::NameTree tags = tagNames(tables);
        for (const auto& name : selection.tags) {
            auto named = tags.idsNamed(name, selection.includeSubTags, where);
            if (!named) {
                // A level above tags, without those below, is no tag: it chooses no photo.
                if (!selection.includeSubTags && ImageSource::namesMeant(tags.held(), name, kTagNames, where)) continue;
                return named.error();
            }
            resolved.tags.insert(named->begin(), named->end());
        }
    }
    return resolved;
}

}  // namespace DarktableLibrary
