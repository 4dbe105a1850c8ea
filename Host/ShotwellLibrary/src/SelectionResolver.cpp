// Resolving a selection: events by name, tags by path or by an unambiguous name, and what lies below them.
#include "SelectionResolver.h"

#include <algorithm>

namespace ShotwellLibrary {
namespace {

std::string_view trimmedSlashes(std::string_view path) {
    while (path.starts_with('/')) path.remove_prefix(1);
    while (path.ends_with('/')) path.remove_suffix(1);
    return path;
}

}  // namespace

Result<ResolvedSelection> resolveSelection(const LibraryTables& tables, const Selection& selection,
                                           const std::string& where) {
    ResolvedSelection resolved;
    resolved.minimumRating = selection.minimumRating;

    if (!selection.albums.empty()) {
        resolved.everyEvent = false;
        for (const auto& choice : selection.albums) {
            // A name as listed first, so that one beginning or ending with "/" is found too.
            const bool listed = std::any_of(tables.events.begin(), tables.events.end(),
                                            [&](const Event& event) { return event.name == choice.path; });
            const std::string_view wanted = listed ? std::string_view(choice.path) : trimmedSlashes(choice.path);
            bool found = false;
            for (const auto& event : tables.events)
                if (event.name == wanted) {
                    resolved.events.push_back(event.id);
                    found = true;
                }
            if (!found)
                return LibraryError{LibraryError::Kind::NoSuchAlbum,
                                    where + ": no event \"" + std::string(wanted) + "\" in the library"};
        }
    }

    if (!selection.tags.empty()) {
        resolved.anyTag = false;
        for (const auto& choice : selection.tags) {
            const std::string_view wanted = trimmedSlashes(choice);
            const Tag* named = nullptr;
            for (const auto& tag : tables.tags)
                if (tag.path == choice || (named == nullptr && tag.path == wanted)) named = &tag;
            if (named == nullptr) {
                std::vector<const Tag*> candidates;
                for (const auto& tag : tables.tags)
                    if (tag.name == wanted) candidates.push_back(&tag);
                if (candidates.empty())
                    return LibraryError{LibraryError::Kind::NoSuchTag,
                                        where + ": no tag \"" + std::string(wanted) + "\" in the library"};
                if (candidates.size() > 1) {
                    std::string choices;
                    for (const Tag* tag : candidates) choices += (choices.empty() ? "" : ", ") + tag->path;
                    return LibraryError{LibraryError::Kind::NoSuchTag,
                                        where + ": tag \"" + std::string(wanted) + "\" is ambiguous (" + choices +
                                            "); name it by its path"};
                }
                named = candidates.front();
            }
            resolved.tagPaths.insert(named->path);
            if (!selection.includeSubTags) continue;
            const std::string prefix = named->path + "/";
            for (const auto& below : tables.tags)
                if (below.path.starts_with(prefix)) resolved.tagPaths.insert(below.path);
        }
    }
    return resolved;
}

}  // namespace ShotwellLibrary
