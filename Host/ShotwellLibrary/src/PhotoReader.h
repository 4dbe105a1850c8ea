// Reading the photos of a resolved selection in one read, whatever their number.
#pragma once

#include <string>
#include <vector>

#include "Database.h"
#include "ImageSource/PhotoRecord.h"
#include "LibraryTables.h"
#include "SelectionResolver.h"

namespace ShotwellLibrary {

/// The records of the selection's photos (PhotoTable rows outside the trash), in the library's order
/// (ShotwellLibrarySource says which). Two statements in one read: the photos, then the tags,
/// which give the keywords and the tag filter.
Result<std::vector<ImageSource::PhotoRecord>> readPhotos(Database& database, const LibraryTables& tables,
                                                         const ResolvedSelection& selection, const std::string& where);

}  // namespace ShotwellLibrary
