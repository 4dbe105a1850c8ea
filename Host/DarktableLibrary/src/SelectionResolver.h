// A selection's film roll folders and tag names turned into the library's ids.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "ImageSource/LibraryNaming.h"
#include "LibraryTables.h"

namespace DarktableLibrary {

struct ResolvedSelection {
    bool everyRoll = true;
    std::vector<std::int64_t> rolls;  ///< when not everyRoll, in folder order
    bool anyTag = true;
    std::unordered_set<std::int64_t> tags;  ///< when not anyTag: the named tags and, if asked, those below
    std::int32_t minimumRating = -1;
};

/// Film rolls are named by their folders, tags by their names with levels split at "|".
inline constexpr ImageSource::NameKind kRollNames{"film roll", LibraryError::Kind::NoSuchAlbum, '/', false, {}, true};
inline constexpr ImageSource::NameKind kTagNames{"tag", LibraryError::Kind::NoSuchTag, '|'};

/// The film rolls below the folders of their paths; ids are film roll ids.
ImageSource::NameTree rollNames(const LibraryTables& tables);
/// The tags below the levels of their names; ids are tag ids, none for a level no tag is named by.
ImageSource::NameTree tagNames(const LibraryTables& tables);

/// Albums by folder, slashes at either end ignored, with the film rolls in folders below unless asked
/// not to; a folder that holds none itself names those below it. Tags by the rules every library names
/// tags by (ImageSource::NameTree::idsNamed); a level above tags without those below chooses no photo.
/// Errors: NoSuchAlbum, NoSuchTag naming the first name that matches nothing or several, with the choices.
Result<ResolvedSelection> resolveSelection(const LibraryTables& tables, const Selection& selection,
                                           const std::string& where);

}  // namespace DarktableLibrary
