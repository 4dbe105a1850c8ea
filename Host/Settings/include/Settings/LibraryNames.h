// The albums and tags a user names for a library export (--album, --tag), matched against what the
// library holds as field names are: in any case when that is unambiguous, with the nearest name for a slip.
#pragma once

#include "ImageSource/PhotoLibrary.h"

namespace Settings {

/// selection with each album and tag spelled as library spells it. A name the library holds as given
/// stays as it is; else one that matches a single spelling the library holds, ignoring Unicode case,
/// takes that spelling. An album is named by its path or that of a folder above albums ("2024" for
/// "2024/Holiday"), slashes at its ends and doubled ones ignored; a tag by its path, else its name.
/// Errors: NoSuchAlbum or NoSuchTag for the first name that matches nothing (with the nearest name the
/// library holds, when one is near) or several spellings; those of the library's listings.
ImageSource::LibraryResult<ImageSource::LibrarySelection> spelledAsInLibrary(ImageSource::PhotoLibrary& library,
                                                                             ImageSource::LibrarySelection selection);

}  // namespace Settings
