// How a front end ends: the closing line of an export.
#include <gtest/gtest.h>

#include "Settings/Outcome.h"

namespace {

TEST(Outcome, TheClosingLineCountsPhotosInTheSingularAndPlural) {
    EXPECT_EQ(Settings::closingLine(0, "/tmp/a.csv"), "Exported 0 photos to /tmp/a.csv");
    EXPECT_EQ(Settings::closingLine(1, "standard output"), "Exported 1 photo to standard output");
    EXPECT_EQ(Settings::closingLine(7, "/home/me/Gleanery.csv"), "Exported 7 photos to /home/me/Gleanery.csv");
}

}  // namespace
