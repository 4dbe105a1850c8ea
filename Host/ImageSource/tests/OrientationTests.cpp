// Exif orientations as clockwise turns.
#include <gtest/gtest.h>

#include <utility>

#include "ImageSource/Orientation.h"

namespace {

// Checks rotationForOrientation against a table of orientations and clockwise degrees; the last
// entry, 2^32 + 6, must give 0, where a cut to 32 bits would give orientation 6's 90.
TEST(Orientation, EachExifOrientationTurnsClockwiseAndOthersDoNot) {
    const std::pair<std::int64_t, std::int32_t> cases[] = {
        {1, 0},  {2, 0},   {3, 180}, {4, 180}, {5, 270},   {6, 90},
        {7, 90}, {8, 270}, {0, 0},   {9, 0},   {-1, 0},    {(std::int64_t{1} << 32) + 6, 0},
    };
    for (const auto& [orientation, degrees] : cases)
        EXPECT_EQ(ImageSource::rotationForOrientation(orientation), degrees) << orientation;
}

}  // namespace
