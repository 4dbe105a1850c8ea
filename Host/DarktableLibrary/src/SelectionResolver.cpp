// Resolving a selection: folders and those below them, tags by name or last level and those below them.
#include "SelectionResolver.h"

namespace DarktableLibrary {
namespace {

std::string_view trimmedSlashes(std::string_view path) {
    while (path.starts_with('/')) path.remove_prefix(1);
    while (path.ends_with('/')) path.remove_suffix(1);
    return path;
}

bool isBelow(std::string_view path, std::string_view above, char separator) {
    return path.size() > above.size() && path.starts_with(above) && path[above.size()] == separator;
}

bool rollMatches(const FilmRoll& roll, std::string_view wanted, bool orBelow) {
    const std::string_view folder = trimmedSlashes(roll.folder);
    if (folder == wanted) return true;
    return orBelow && (wanted.empty() || isBelow(folder, wanted, '/'));
}

// The one tag the name means, or the error that says why there is none.
Result<const TagNode*> tagNamed(const LibraryTables& tables, std::string_view wanted, const std::string& where) {
    for (const auto& tag : tables.tags)
        if (tag.path == wanted) return &tag;
    std::vector<const TagNode*> named;
    for (const auto& tag : tables.tags)
        if (tag.name == wanted) named.push_back(&tag);
    if (named.size() == 1) return named.front();
    if (named.empty())
        return LibraryError{LibraryError::Kind::NoSuchTag, where + ": no tag \"" + std::string(wanted) + "\" in the library"};
    std::string choices;
    for (const TagNode* tag : named) choices += (choices.empty() ? "" : ", ") + tag->path;
    return LibraryError{LibraryError::Kind::NoSuchTag, where + ": several tags end in \"" + std::string(wanted) +
                                                           "\" (" + choices + "); name one by its whole name"};
}

}  // namespace

Result<ResolvedSelection> resolveSelection(const LibraryTables& tables, const Selection& selection,
                                           const std::string& where) {
    ResolvedSelection resolved;
    resolved.minimumRating = selection.minimumRating;

    if (!selection.albums.empty()) {
        resolved.everyRoll = false;
        std::vector<bool> chosen(tables.rolls.size(), false);
        for (const auto& choice : selection.albums) {
            const std::string_view wanted = trimmedSlashes(choice.path);
            bool found = false;
            for (std::size_t i = 0; i < tables.rolls.size(); ++i)
                if (rollMatches(tables.rolls[i], wanted, choice.includeSubAlbums)) {
                    chosen[i] = true;
                    found = true;
                }
            if (!found)
                return LibraryError{LibraryError::Kind::NoSuchAlbum,
                                    where + ": no film roll in \"" + choice.path + "\" in the library"};
        }
        for (std::size_t i = 0; i < tables.rolls.size(); ++i)
            if (chosen[i]) resolved.rolls.push_back(tables.rolls[i].id);
    }

    if (!selection.tags.empty()) {
        resolved.anyTag = false;
        for (const auto& name : selection.tags) {
            auto tag = tagNamed(tables, name, where);
            if (!tag) return tag.error();
            const TagNode& named = **tag;
            if (named.id != 0) resolved.tags.insert(named.id);
            if (!selection.includeSubTags) continue;
            for (const auto& below : tables.tags)
                if (below.id != 0 && isBelow(below.path, named.path, '|')) resolved.tags.insert(below.id);
        }
    }
    return resolved;
}

}  // namespace DarktableLibrary
