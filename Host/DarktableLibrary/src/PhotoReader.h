// Reading the photos of a resolved selection with a few queries, whatever their number.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Database.h"
#include "ImageSource/PhotoRecord.h"
#include "LibraryTables.h"
#include "SelectionResolver.h"

namespace DarktableLibrary {

/// How many film roll ids one query binds; a selection of more film rolls is read in batches.
inline constexpr std::size_t kRollsPerQuery = 500;

/// The records of the selection's photos, every image row one, in the library's order: film roll
/// folder, then file name bytewise, then duplicate version. Reads in one snapshot of the library: three
/// queries (images, their tags, their title and description) per batch of at most kRollsPerQuery chosen
/// film rolls, made again should darktable write meanwhile.
Result<std::vector<ImageSource::PhotoRecord>> readPhotos(Database& database, const LibraryTables& tables,
                                                         const ResolvedSelection& selection, const std::string& where);

}  // namespace DarktableLibrary
