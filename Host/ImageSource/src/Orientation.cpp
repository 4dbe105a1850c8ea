// Orientation: Exif's eight orientations as clockwise turns; a mirrored one turns as its mirror image does.
#include "ImageSource/Orientation.h"

namespace ImageSource {

std::int32_t rotationForOrientation(std::int64_t orientation) {
    switch (orientation) {
        case 3:
        case 4: return 180;
        case 6:
        case 7: return 90;
        case 5:
        case 8: return 270;
        default: return 0;
    }
}

}  // namespace ImageSource
