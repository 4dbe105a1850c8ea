// Orientation: the Exif orientation of a stored picture as the turn that shows it upright.
#pragma once

#include <cstdint>

namespace ImageSource {

/// Clockwise degrees for an Exif orientation (1→0, 3→180, 6→90, 8→270; mirrored 2,4,5,7 → 0,180,270,90);
/// 0 for anything else.
std::int32_t rotationForOrientation(std::int64_t orientation);

}  // namespace ImageSource
