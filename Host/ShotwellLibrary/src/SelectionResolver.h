// A selection's event and tag names turned into what the photo read filters by.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "LibraryTables.h"

namespace ShotwellLibrary {

struct ResolvedSelection {
    bool everyEvent = true;
    std::vector<std::int64_t> events;  ///< when not everyEvent
    bool anyTag = true;
    std::set<std::string, std::less<>> tagPaths;  ///< when not anyTag: the named tags and, if asked, those below
    std::int32_t minimumRating = -1;
};

/// An event by its name as albums() shows it, each of that name; a tag by its path or, when no tag has
/// that path, by its name when one tag alone has it. NoSuchAlbum or NoSuchTag naming the first name
/// that matches nothing, NoSuchTag naming the choices for a name that several tags have.
Result<ResolvedSelection> resolveSelection(const LibraryTables& tables, const Selection& selection,
                                           const std::string& where);

}  // namespace ShotwellLibrary
