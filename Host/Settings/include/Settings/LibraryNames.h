// The albums and tags a user names for a library export (--album, --tag), matched against what the
// library holds as field names are: in any case when that is unambiguous, with the nearest name for a slip.
#pragma once

#include "ImageSource/PhotoLibrary.h"

namespace Settings {

/// selection with each album and tag spelled as library spells it, by the rules every library names
/// them by (ImageSource::matchName): a name that means one listed name as given stays as it is; else one
/// that means a single listed name ignoring Unicode case takes the spelling that names it alone
/// (ImageSource::soleSpellings). An album is named by its listed path or that of a folder above albums
/// ("Pictures/2024" for "Pictures/2024/Holiday"), either also inside its collection ("2024"); a tag by its
/// path or its last level. Errors: NoSuchAlbum or NoSuchTag for the first name that matches nothing
/// (with the nearest name the library holds, when one is near) or several; those of the library's listings.
ImageSource::LibraryResult<ImageSource::LibrarySelection> spelledAsInLibrary(ImageSource::PhotoLibrary& library,
                                                                             ImageSource::LibrarySelection selection);

}  // namespace Settings
