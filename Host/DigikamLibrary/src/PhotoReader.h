// Reading the photos of a resolved selection with a few queries, whatever their number.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Connection.h"
#include "DigikamLibrary/LibraryError.h"
#include "ImageSource/PhotoRecord.h"
#include "LibraryTables.h"
#include "SelectionResolver.h"

namespace DigikamLibrary {

/// The records of the selection's photos (visible images only: no videos, audio, or items digiKam has removed), in the
/// library's order: album order, then file name bytewise. Reads in one snapshot of the library: three
/// queries (photos with their information, their tags, their titles and comments) per batch of at most
/// kAlbumsPerQuery chosen albums. A photo whose name is no file name in its album (it holds a slash
/// or a NUL, or is "." or "..") is left out, with a warning. Texts are made fit for every format
/// (ImageSource::makeTextsXmlSafe), with one warning "<path>: <why>" for each photo whose texts changed.
Result<std::vector<ImageSource::PhotoRecord>> readPhotos(Connection& connection, const LibraryTables& tables,
                                                         const ResolvedSelection& selection, const std::string& where,
                                                         const std::function<void(const std::string&)>& warn);

/// How many album ids one query binds; a selection of more albums is read in batches.
inline constexpr std::size_t kAlbumsPerQuery = 500;

}  // namespace DigikamLibrary
