// Values as Shotwell stores them: tag lists, format codes, comments, times, path order.
#include <gtest/gtest.h>

#include <limits>

#include "ImageSource/ImageFormats.h"
#include "ImageSource/PhotoLibrary.h"
#include "LibraryFixture.h"
#include "StoredValues.h"
#include "TestSupport/Environment.h"

namespace {

using namespace ShotwellLibrary;

// Checks the functions that turn Shotwell's raw column values into usable ones: tag lists into
// photo ids, format codes into formats, comments, times, event days and tag paths. The wider tests
// run a table of cases through one function and name the failing input, by a trace or a streamed
// message; the others state single expectations. No library file is opened here, as each value is
// passed in directly. The tests share no variables, but the one for local days changes the
// process's TZ while it runs.
TEST(StoredValues, TagListsGivePhotoIdsAndSkipEverythingElse) {
    using Ids = std::vector<std::int64_t>;
    struct Case {
        std::string list;
        Ids ids;
    };
    // The digits after "thumb" are hexadecimal and a bare number is decimal: "17" gives 17, while
    // "thumb0000000000000012" gives 0x12 = 18. Ids keep the list's order. Videos, events, empty
    // items and a "thumb" without 16 hex digits are skipped without spoiling the rest.
    const Case cases[] = {
        {"thumb0000000000000001,thumb00000000000000ff,", {1, 255}},
        {"thumb000000000000000a,video-0000000000000002,thumb000000000000000b,", {10, 11}},
        {"17,thumb0000000000000012,", {17, 18}},     // an id as older lists held it
        {"thumb0000000000000003", {3}},              // the last comma missing
        {"thumb123,thumbzzzzzzzzzzzzzzzz,,event0000000000000001,", {}},
        {"", {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.list);
        EXPECT_EQ(photoIdsOfList(test.list), test.ids);
    }
}

TEST(StoredValues, FormatCodesNameTheirFormatAndRawFilesTheirExtension) {
    struct Case {
        std::optional<std::int64_t> code;
        std::string path, extension;
    };
    // Code 1 covers raw files, so only the path tells "nef" from "cr2"; code 8 likewise splits
    // into heic and heif. With -1, NULL or the unknown 42 the path decides alone, and the dot in
    // the folder "/p.d" must not pass for an extension.
    const Case cases[] = {
        {0, "/p/a.JPEG", "jpg"},  {1, "/p/a.NEF", "nef"},     {1, "/p/a.cr2", "cr2"},   {2, "/p/a.png", "png"},
        {3, "/p/a.tif", "tiff"},  {4, "/p/a.bmp", "bmp"},     {5, "/p/a.gif", "gif"},   {6, "/p/a.webp", "webp"},
        {7, "/p/a.avif", "avif"}, {8, "/p/a.HEIC", "heic"},   {8, "/p/a.heif", "heif"}, {9, "/p/a.jxl", "jxl"},
        {-1, "/p/a.xcf", "xcf"},  {std::nullopt, "/p/a.png", "png"}, {42, "/p.d/noextension", ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.path);
        EXPECT_EQ(ImageSource::extensionForFormat(formatForCode(test.code, test.path)).value_or(""), test.extension);
    }
}

TEST(StoredValues, CommentsLoseTheCharsetPrefixOfExifUserComments) {
    struct Case {
        std::string stored, comment;
    };
    // The prefix goes only at the very start and only with a charset name right after "=",
    // together with all spaces that follow it.
    const Case cases[] = {
        {"charset=Unicode Frohe Weihnachten", "Frohe Weihnachten"},
        {"charset=Ascii   spaced", "spaced"},
        {"charset=Ascii", ""},
        {"charset= not a charset", "charset= not a charset"},
        {"The charset=Ascii stays inside", "The charset=Ascii stays inside"},
        {"", ""},
    };
    for (const auto& test : cases) EXPECT_EQ(withoutCharsetPrefix(test.stored), test.comment) << test.stored;
}

TEST(StoredValues, TimesAreUnixSecondsOfFourDigitYearsAndZeroIsUnsetUntilVersion24) {
    EXPECT_FALSE(storedTime(std::nullopt, false));
    EXPECT_FALSE(storedTime(0, true));
    // The flag says whether 0 means unset; without it, 0 is the real moment 1970-01-01.
    EXPECT_EQ(storedTime(0, false), ShotwellTest::utc(1970, 1, 1, 0, 0, 0));
    EXPECT_EQ(storedTime(1714546800, true), ShotwellTest::utc(2024, 5, 1, 7, 0, 0));
    EXPECT_EQ(storedTime(-62'135'596'800, true), ShotwellTest::utc(1, 1, 1, 0, 0, 0));
    EXPECT_EQ(storedTime(253'402'300'799, true), ShotwellTest::utc(9999, 12, 31, 23, 59, 59));
    // One second beyond either end of years 1 to 9999 gives no time, and neither do the extremes
    // of the integer type.
    for (const std::int64_t outside : {std::int64_t{-62'135'596'801}, std::int64_t{253'402'300'800},
                                       std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()})
        EXPECT_FALSE(storedTime(outside, true)) << outside;
    EXPECT_TRUE(zeroExposureIsUnset(23));
    EXPECT_FALSE(zeroExposureIsUnset(24));
}

TEST(StoredValues, AnEventsDayIsTheLocalDay) {
    // 22:30 UTC is 00:30 on the next day in Berlin, where summer time is two hours ahead.
    const auto lateEvening = ShotwellTest::utc(2024, 4, 30, 22, 30, 0);
    {
        TestSupport::ScopedEnvironment zone("TZ", std::string("Europe/Berlin"));
        EXPECT_EQ(localDay(lateEvening), "2024-05-01");
    }
    TestSupport::ScopedEnvironment zone("TZ", std::string("UTC"));
    EXPECT_EQ(localDay(lateEvening), "2024-04-30");
}

TEST(StoredValues, TagPathsDropTheHierarchicalSlashAndSortParentsFirst) {
    EXPECT_EQ(tagPath("/places/Europe"), "places/Europe");
    EXPECT_EQ(tagPath("flat"), "flat");
    EXPECT_EQ(tagName("places/Europe"), "Europe");
    EXPECT_EQ(tagName("flat"), "flat");
    // A plain byte comparison would put "places 2" before "places/Asia", since a space (0x20) is
    // below "/" (0x2F), and so part a parent from its children.
    std::vector<std::string> paths = {"places 2", "places/Europe", "Places", "places", "places/Asia"};
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) { return ImageSource::pathBefore(a, b); });
    EXPECT_EQ(paths, (std::vector<std::string>{"Places", "places", "places/Asia", "places/Europe", "places 2"}));
}

}  // namespace
