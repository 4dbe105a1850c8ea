// A selection's event and tag names turned into what the photo read filters by.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "ImageSource/LibraryNaming.h"
#include "LibraryTables.h"

namespace ShotwellLibrary {

struct ResolvedSelection {
    bool everyEvent = true;
    std::vector<std::int64_t> events;  ///< when not everyEvent
    bool anyTag = true;
    std::set<std::string, std::less<>> tagPaths;  ///< when not anyTag: the named tags and, if asked, those below
    std::int32_t minimumRating = -1;
};

/// How events are named: by their name alone.
inline constexpr ImageSource::NameKind kEventNames{"event", LibraryError::Kind::NoSuchAlbum};

/// The events as one level of names; ids are event ids.
ImageSource::NameTree eventNames(const LibraryTables& tables);
/// The tags below the levels of their paths; ids are positions in tables.tags.
ImageSource::NameTree tagNames(const LibraryTables& tables);

/// An event by its name as albums() shows it, each of that name; a tag by the rules every library
/// names tags by (ImageSource::NameTree::idsNamed). NoSuchAlbum or NoSuchTag naming the first name
/// that matches nothing or several, with the choices.
Result<ResolvedSelection> resolveSelection(const LibraryTables& tables, const Selection& selection,
                                           const std::string& where);

}  // namespace ShotwellLibrary
