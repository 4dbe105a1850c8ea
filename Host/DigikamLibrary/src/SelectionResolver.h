// A selection's album and tag names turned into the library's ids.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "DigikamLibrary/LibraryError.h"
#include "DigikamLibrary/Selection.h"
#include "LibraryTables.h"

namespace DigikamLibrary {

struct ResolvedSelection {
    bool everyAlbum = true;
    std::vector<std::int64_t> albums;  ///< when not everyAlbum, in the library's order
    bool anyTags = true;
    std::unordered_set<std::int64_t> tags;  ///< when not anyTags: the named tags and, if asked, those below
    std::int32_t minimumRating = 0;
};

/// Albums and tags named by the tables' trees (ImageSource::NameTree::idsNamed). Errors: NoSuchAlbum or
/// NoSuchTag for the first name that matches nothing or several; internal tags match nothing.
Result<ResolvedSelection> resolveSelection(const LibraryTables& tables, const Selection& selection,
                                           const std::string& where);

}  // namespace DigikamLibrary
