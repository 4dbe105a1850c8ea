// Loading the shared object of libheif and LibRaw once, when a photo first needs it.
#include "PictureLibraries.h"

#include "Foundation/SharedObject.h"

namespace PhotoFolder {

Foundation::Result<const PictureLibraries*> pictureLibraries() {
    static const Foundation::Result<void*> entry =
        Foundation::sharedObjectEntry(GLEANERY_PICTURE_LIBRARIES, kPictureLibrariesEntry);
    if (!entry) return entry.error();
    return static_cast<const PictureLibraries*>(*entry);
}

}  // namespace PhotoFolder
