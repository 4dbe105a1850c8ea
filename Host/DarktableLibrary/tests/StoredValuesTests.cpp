// darktable's stored values turned into the host's: times, stars and rejects, flip bits, extensions, tags.
#include <gtest/gtest.h>

#include "ImageSource/ImageFormats.h"
#include "LibraryFixture.h"
#include "StoredValues.h"
#include "TestSupport/Environment.h"

namespace {

using namespace DarktableLibrary;
using DarktableTest::darktableTime;
using DarktableTest::utc;

// Checks pure conversions from the raw numbers and strings darktable stores to the values the host
// uses. Most tests walk a table of cases, tracing each row so that a failed expectation names its
// input and the remaining rows still run. Tests that involve time set TZ themselves, because local
// wall-clock readings depend on the process's zone. No database is opened; stored times are
// computed by darktableTime.
TEST(StoredValues, TakenTimesAreWallClockTimesReadInTheLocalZone) {
    TestSupport::ScopedEnvironment zone("TZ", std::string("Europe/Berlin"));
    struct Case {
        const char* what;
        std::optional<std::int64_t> stored;
        std::optional<Foundation::Date> expected;
    };
    // Berlin is two hours ahead of UTC in July and one in January, so 00:30 on 2 January 2023
    // lands on 23:30 the day before. The last row adds one second to the final second of 9999, the
    // first value past the accepted range.
    const Case cases[] = {
        {"summer", darktableTime(2024, 7, 14, 10, 20, 30, 250000), utc(2024, 7, 14, 8, 20, 30, 250000)},
        {"winter", darktableTime(2023, 1, 2, 0, 30, 0), utc(2023, 1, 1, 23, 30, 0)},
        {"leap day", darktableTime(2020, 2, 29, 12, 0, 0), utc(2020, 2, 29, 11, 0, 0)},
        {"before 1970", darktableTime(1955, 11, 5, 6, 0, 0), utc(1955, 11, 5, 5, 0, 0)},
        {"none", std::nullopt, std::nullopt},
        {"zero: darktable's none", 0, std::nullopt},
        {"before year 1", -1, std::nullopt},
        {"after year 9999", darktableTime(9999, 12, 31, 23, 59, 59) + 1'000'000, std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(takenDate(test.stored), test.expected);
    }
}

TEST(StoredValues, StoredInstantsCountFromYearOneInUtc) {
    TestSupport::ScopedEnvironment zone("TZ", std::string("America/New_York"));
    // New York makes a mistaken local reading visible: 08:00 would come out as 12:00 UTC in July.
    // The 17 checks that single microseconds survive.
    EXPECT_EQ(storedInstant(darktableTime(2024, 7, 20, 8, 0, 0, 17)), utc(2024, 7, 20, 8, 0, 0, 17));
    // darktable's value for an instant it has never had (libraries before 3.6), and none at all.
    for (const std::optional<std::int64_t> none : {std::optional<std::int64_t>(-1), std::optional<std::int64_t>(0),
                                                   std::optional<std::int64_t>()})
        EXPECT_FALSE(storedInstant(none));
}

TEST(StoredValues, RatingsAreTheStarsOrMinusOneForARejectedPhoto) {
    struct Case {
        std::int64_t flags;
        std::int32_t rating;
    };
    // The low three bits carry the rating and 8 overrides them, so 8 | 4 is -1, not 4. The bits
    // 32, 1024 and 32768 must not leak into the result.
    const Case cases[] = {
        {0, 0},          {1024 | 32 | 1, 1}, {1024 | 32 | 5, 5}, {32768 | 3, 3},
        {8, -1},         {8 | 4, -1},        {8 | 6, -1},        {6, -1},  // the reject bit, or 6 stars: rejected
        {7, 5},                                                            // no rating darktable gives; its Lua says 5
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.flags);
        EXPECT_EQ(ratingOf(test.flags), test.rating);
    }
}

TEST(StoredValues, FlipBitsBecomeClockwiseDegrees) {
    struct Case {
        std::optional<std::int64_t> orientation;
        std::int32_t degrees;
    };
    const Case cases[] = {
        {0, 0},   {5, 90},  {3, 180}, {6, 270},                        // turns
        {2, 0},   {1, 180}, {4, 270}, {7, 90},                         // mirrored as Exif 2, 4, 5, 7
        {-1, 0},  {std::nullopt, 0}, {8, 0}, {-2, 0},                  // as the file says, and nonsense
    };
    for (const auto& test : cases) {
        // -99 stands for a missing orientation in the trace, distinct from the tested -1 and -2.
        SCOPED_TRACE(test.orientation.value_or(-99));
        EXPECT_EQ(rotationOf(test.orientation), test.degrees);
    }
}

TEST(StoredValues, FormatsFollowTheExtensionInAnyCase) {
    struct Case {
        const char* name;
        const char* extension;
    };
    const Case cases[] = {
        {"a.jpg", "jpg"}, {"a.JPEG", "jpg"},  {"a.Tif", "tiff"},    {"a.tiff", "tiff"}, {"IMG_1.CR3", "cr3"},
        {"a.HIF", "heic"}, {"a.b.png", "png"}, {"scan.XCF", "xcf"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(ImageSource::extensionForFormat(ImageSource::formatForFileName(test.name)), test.extension);
    }
    for (const char* none : {"README", ".hidden", "a.", "a.toolong"}) EXPECT_EQ(ImageSource::formatForFileName(none), 0u) << none;
}

TEST(StoredValues, InternalTagsAreDarktablesOwnInAnyCase) {
    // The bar belongs to the prefix: "darktable" alone and "darktables|x" stay user tags.
    for (const char* internal : {"darktable|format|jpg", "darktable|changed", "Darktable|mode|hdr", "DARKTABLE|x"})
        EXPECT_TRUE(isInternalTag(internal)) << internal;
    for (const char* user : {"darktable", "darktables|x", "Places|darktable|x", "dark|table"})
        EXPECT_FALSE(isInternalTag(user)) << user;
    EXPECT_EQ(lastLevel("Places|France|Paris"), "Paris");
    EXPECT_EQ(lastLevel("Zoë"), "Zoë");
}

}  // namespace
