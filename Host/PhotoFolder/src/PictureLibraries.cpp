// Loading the shared object of libheif and LibRaw once, when a photo first needs it.
#include "PictureLibraries.h"

#include "Foundation/SharedObject.h"

namespace PhotoFolder {

const PictureLibraries* pictureLibraries(std::string& error) {
    static const Foundation::Result<void*> entry =
        Foundation::sharedObjectEntry(GLEANERY_PICTURE_LIBRARIES, kPictureLibrariesEntry);
    if (!entry) {
        error = entry.error().message;
        return nullptr;
    }
    return static_cast<const PictureLibraries*>(*entry);
}

}  // namespace PhotoFolder
