// A selection's film roll folders and tag names turned into the library's ids.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "LibraryTables.h"

namespace DarktableLibrary {

struct ResolvedSelection {
    bool everyRoll = true;
    std::vector<std::int64_t> rolls;  ///< when not everyRoll, in folder order
    bool anyTag = true;
    std::unordered_set<std::int64_t> tags;  ///< when not anyTag: the named tags and, if asked, those below
    std::int32_t minimumRating = -1;
};

/// Albums by folder, slashes at either end ignored, with the film rolls in folders below unless asked
/// not to; a folder that holds none itself names those below it. Tags by whole name, else by last level
/// when one tag has it. Errors: NoSuchAlbum, NoSuchTag naming the first name that matches nothing, or
/// a last level that several tags share together with their names.
Result<ResolvedSelection> resolveSelection(const LibraryTables& tables, const Selection& selection,
                                           const std::string& where);

}  // namespace DarktableLibrary
