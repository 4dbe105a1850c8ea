// RecordImageSource: every photo operation answered from a record, nothing past the end, the
// properties hook asked only for the TIFF properties, and the host's own answers where a photo records
// nothing, or only recorded values.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "HeldRecords.h"
#include "ImageSource/ForwardingImageSource.h"
#include "ImageSource/ImageFormats.h"
#include "ImageSource/RecordImageSource.h"
#include "TestSupport/Environment.h"

namespace {

using ImageSource::PhotoRecord;
using ImageSource::RecordedDate;
using ImageSourceTest::HeldRecords;

// Puts records into a HeldRecords and asks for them through the operations a host calls, comparing
// each answer with the field it comes from. Two counters, plainReads and propertyReads, tell an
// ordinary record fetch from the one made for TIFF properties, so the tests also pin how often and
// by which way a record is fetched. setAnswers then changes the policy on a live source: whether
// gaps are filled in from the file's name and times, whether paths are turned into text, and where
// warnings go.
Foundation::Date instant(long long seconds) { return Foundation::Date(std::chrono::seconds(seconds)); }

// Fills the recorded fields with values that differ from the empty answers, so a field left out or
// mixed up shows in a comparison. The file times stay unset, and the path holds a byte that is not
// UTF-8. Tests copy this record and clear what they need absent.
PhotoRecord fullRecord() {
    PhotoRecord record;
    record.path = "/photos/\xFF.jpg";
    record.title = "Lake";
    record.comments = "at dawn";
    record.keywords = {"water", "morning"};
    record.created = RecordedDate{instant(1000), 120};
    record.hasTiffProperties = true;
    record.modified = RecordedDate{instant(2000), std::nullopt};
    record.imported = RecordedDate{instant(3000), -300};
    record.width = 4032;
    record.height = 3024;
    record.rating = -1;
    record.rotation = 270;
    record.format = ImageSource::formatForExtension("cr2");
    return record;
}

TEST(RecordImageSource, EachOperationAnswersItsFieldOfTheRecord) {
    HeldRecords source({fullRecord()});
    ASSERT_EQ(source.imageCount(), 1);
    EXPECT_EQ(source.imagePathAtIndex(0), "/photos/\xFF.jpg");
    EXPECT_EQ(source.imageTitleAtIndex(0), "Lake");
    // Dates keep the offsets they were recorded at.
    EXPECT_EQ(source.imageDateAtIndex(0), (RecordedDate{instant(1000), 120}));
    // The modified date has no recorded offset and is expected as a plain date, while the imported
    // one keeps its -300 minutes.
    EXPECT_EQ(source.imageTiffPropertiesAtIndex(0),
              (Foundation::Record{{"ModifiedDate", Foundation::Value(instant(2000))},
                                  {"ImportedDate", Foundation::Value(RecordedDate{instant(3000), -300})}}));
    EXPECT_EQ(source.imageSizeAtIndex(0).width, 4032.0f);
    EXPECT_EQ(source.imageSizeAtIndex(0).height, 3024.0f);
    EXPECT_EQ(source.imageKeywordsAtIndex(0), (std::vector<std::string>{"water", "morning"}));
    EXPECT_EQ(source.imageCommentsAtIndex(0), "at dawn");
    EXPECT_EQ(source.imageRatingAtIndex(0), -1);
    EXPECT_EQ(source.imageRotationAtIndex(0), 270.0);
    EXPECT_EQ(source.getExtensionForImageFormat(source.imageFormatAtIndex(0)), "cr2");
    EXPECT_EQ(source.getExtensionForImageFormat(0), std::nullopt);
    EXPECT_EQ(source.propertyReads, 1) << "only the TIFF properties ask for them";
    // Path, title, date, size twice, keywords, comments, rating, rotation and format make ten; the
    // count and the extension look-ups fetch no record.
    EXPECT_EQ(source.plainReads, 10);
}

TEST(RecordImageSource, TheTiffPropertiesHoldWhatIsKnownOrAreNone) {
    PhotoRecord onlyModified = fullRecord();
    onlyModified.imported.reset();
    PhotoRecord neither = fullRecord();
    neither.modified.reset();
    neither.imported.reset();
    PhotoRecord noMap = fullRecord();
    noMap.hasTiffProperties = false;  // a file holding neither Exif nor XMP
    HeldRecords source({onlyModified, neither, noMap});
    EXPECT_EQ(source.imageTiffPropertiesAtIndex(0),
              (Foundation::Record{{"ModifiedDate", Foundation::Value(instant(2000))}}));
    // An empty map and no map are different answers: the flag alone yields an empty one here,
    // while the photo after it has both dates but, lacking the flag, answers none.
    EXPECT_EQ(source.imageTiffPropertiesAtIndex(1), Foundation::Record{});
    EXPECT_EQ(source.imageTiffPropertiesAtIndex(2), std::nullopt);
}

TEST(RecordImageSource, PastTheLastPhotoEveryAnswerIsEmptyAndNoRecordIsAsked) {
    PhotoRecord undated = fullRecord();
    undated.created.reset();
    HeldRecords source({undated});
    EXPECT_EQ(source.imageDateAtIndex(0), std::nullopt);
    // The date asked of the existing photo counted as a read, so the counter starts afresh before
    // the loop.
    source.plainReads = 0;
    // Index 1 is the first past the single record; the largest value would wrap to 0 in a 32-bit
    // check of index + 1 and so pass for a valid one.
    for (const std::uint32_t index : {1u, 7u, std::numeric_limits<std::uint32_t>::max()}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(source.imagePathAtIndex(index), std::nullopt);
        EXPECT_EQ(source.imageTitleAtIndex(index), std::nullopt);
        EXPECT_EQ(source.imageDateAtIndex(index), std::nullopt);
        EXPECT_EQ(source.imageTiffPropertiesAtIndex(index), std::nullopt);
        EXPECT_EQ(source.imageSizeAtIndex(index).width, 0.0f);
        EXPECT_EQ(source.imageSizeAtIndex(index).height, 0.0f);
        EXPECT_TRUE(source.imageKeywordsAtIndex(index).empty());
        EXPECT_EQ(source.imageCommentsAtIndex(index), std::nullopt);
        EXPECT_EQ(source.imageRatingAtIndex(index), 0);
        EXPECT_EQ(source.imageRotationAtIndex(index), 0.0);
        // Format 0 stands for no format: the extension look-up answers none for it.
        EXPECT_EQ(source.imageFormatAtIndex(index), 0u);
    }
    EXPECT_EQ(source.plainReads, 0);
    EXPECT_EQ(source.propertyReads, 0);
}

// The answers for what the host may fill in, as one line: title | date | TIFF properties.
std::string filledIn(HeldRecords& source, std::uint32_t index) {
    // A date missing from the map shows as "-", which keeps it apart from a missing map, shown as
    // "no map".
    auto shown = [](const Foundation::Value* value) { return value ? value->description() : std::string("-"); };
    const auto date = source.imageDateAtIndex(index);
    const auto map = source.imageTiffPropertiesAtIndex(index);
    // The index must name an existing photo, because the title is dereferenced; an untitled photo
    // answers an empty string there, not none.
    return *source.imageTitleAtIndex(index) + " | " + (date ? Foundation::Value(*date).description() : "-") + " | " +
           (map ? "Modified=" + shown(map->find("ModifiedDate")) + " Imported=" + shown(map->find("ImportedDate"))
                : "no map");
}

TEST(RecordImageSource, TheHostFillsInWhatAPhotoDoesNotRecordUnlessOnlyRecordedValuesAreAsked) {
    // Dates without a recorded offset are expected at +00:00, so the zone is fixed for the length
    // of the test.
    const TestSupport::ScopedEnvironment zone("TZ", std::string("UTC"));
    PhotoRecord withFileTimes = fullRecord();
    withFileTimes.fileModified = instant(500);
    withFileTimes.fileBorn = instant(400);
    // Copies the record that has file times, so name and times remain to fill the gaps cleared
    // below.
    PhotoRecord untitled = withFileTimes;
    untitled.path = "/photos/Hafen am Abend.v2.jpg";
    untitled.title.clear();
    untitled.created.reset();
    untitled.modified.reset();
    untitled.imported.reset();
    PhotoRecord noMap = untitled;  // a file holding neither Exif nor XMP, or one that cannot be read
    noMap.hasTiffProperties = false;
    PhotoRecord oddName = untitled;
    oddName.path = "/photos/caf\xE9\x01.jpg";
    PhotoRecord nothingKnown;  // no file times either
    nothingKnown.path = "/photos/.hidden";
    struct Case {
        const char* name;
        PhotoRecord record;
        std::string filledIn, recordedOnly;
    };
    // The modification time stands in for a missing created date (500 s is 00:08:20) and the birth
    // time for a missing imported one (400 s is 00:06:40); a missing modified date stays missing.
    // Recorded dates win: 1000 s at +120 minutes reads 02:16:40, and 3000 s at -300 falls on the
    // day before. The title loses just its last extension, so ".v2" stays. Where there is no map,
    // recorded-only answers an empty map instead of none.
    const Case cases[] = {
        {"recorded", withFileTimes,
         "Lake | 1970-01-01T02:16:40+02:00 | Modified=1970-01-01T00:33:20+00:00 Imported=1969-12-31T19:50:00-05:00",
         "Lake | 1970-01-01T02:16:40+02:00 | Modified=1970-01-01T00:33:20+00:00 Imported=1969-12-31T19:50:00-05:00"},
        {"untitled and undated", untitled, "Hafen am Abend.v2 | 1970-01-01T00:08:20+00:00 | Modified=- Imported=1970-01-01T00:06:40+00:00",
         " | - | Modified=- Imported=-"},
        {"without a map", noMap, "Hafen am Abend.v2 | 1970-01-01T00:08:20+00:00 | no map", " | - | Modified=- Imported=-"},
        {"name of Latin-1 and a control", oddName, "caf\u00e9\uFFFD | 1970-01-01T00:08:20+00:00 | Modified=- Imported=1970-01-01T00:06:40+00:00",
         " | - | Modified=- Imported=-"},
        {"nothing known", nothingKnown, ".hidden | - | no map", " | - | Modified=- Imported=-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeldRecords source({c.record});
        EXPECT_EQ(filledIn(source, 0), c.filledIn);
        EXPECT_EQ(source.propertyReads, 1);
        // The same source is asked again, so the new policy must take effect without rebuilding
        // it, and the counter must stay at 1.
        source.setAnswers({.recordedOnly = true});
        EXPECT_EQ(filledIn(source, 0), c.recordedOnly);
        EXPECT_EQ(source.propertyReads, 1) << "recorded values need no look-up of the file's birth time";
        // What no host makes up answers alike either way.
        EXPECT_EQ(source.imageSizeAtIndex(0).width, c.record.width);
        EXPECT_EQ(source.imageRatingAtIndex(0), c.record.rating);
        EXPECT_EQ(source.imageFormatAtIndex(0), c.record.format);
    }
}

TEST(RecordImageSource, APathThatIsNotUtf8IsAnsweredAsTextWithOneWarningAPhotoWhenAsked) {
    PhotoRecord latin1 = fullRecord();
    // The literal is split after \x9F because the following e is a hex digit and would be read as
    // part of the escape. The path mixes valid UTF-8 with one stray Latin-1 byte, and just that
    // byte may be converted.
    latin1.path = "/Bilder/Gr\xC3\xBC\xC3\x9F""e/caf\xE9.jpg";
    PhotoRecord plain = fullRecord();
    plain.path = "/Bilder/Grüße/tea.jpg";
    HeldRecords source({latin1, plain});
    std::vector<std::string> warnings;
    EXPECT_EQ(source.imagePathAtIndex(0), latin1.path) << "bytes kept by default";

    const ImageSource::HostAnswers asText{.pathsAsText = true,
                                          .warn = [&](const std::string& warning) { warnings.push_back(warning); }};
    source.setAnswers(asText);
    // Asking twice shows that the warning is tied to the photo, not to the call, and that the
    // valid path causes none.
    for (int asked = 0; asked < 2; ++asked) {
        EXPECT_EQ(source.imagePathAtIndex(0), "/Bilder/Grüße/café.jpg");
        EXPECT_EQ(source.imagePathAtIndex(1), plain.path);
    }
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "/Bilder/Grüße/café.jpg: the path is not UTF-8; it is written with those bytes read as Latin-1"}));
    // A later export of the same photos has been told already, as of the photos' other warnings.
    source.setAnswers(asText);
    EXPECT_EQ(source.imagePathAtIndex(0), "/Bilder/Grüße/café.jpg");
    EXPECT_EQ(warnings.size(), 1u);
}

TEST(RecordImageSource, TheWarningOfAPathHoldingALineBreakIsOneLine) {
    PhotoRecord broken = fullRecord();
    broken.path = "/Bilder/caf\xE9\nTag.jpg";
    HeldRecords source({broken});
    std::vector<std::string> warnings;
    source.setAnswers({.pathsAsText = true, .warn = [&](const std::string& warning) { warnings.push_back(warning); }});
    EXPECT_EQ(source.imagePathAtIndex(0), "/Bilder/café\nTag.jpg") << "the answer keeps its line break";
    // The warning writes the break as a backslash and an n, so one warning stays one line in a
    // log.
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "/Bilder/café\\nTag.jpg: the path is not UTF-8; it is written with those bytes read as Latin-1"}));
}

TEST(RecordImageSource, AForwarderHandsItsAnswersToThePhotosSetBeforeAndAfter) {
    PhotoRecord untitled = fullRecord();
    untitled.title.clear();
    ImageSource::ForwardingImageSource forwarder;
    // No photos are set yet: the forwarder has to keep these answers and pass them on when
    // setPhotos comes.
    forwarder.setAnswers({.recordedOnly = true});
    forwarder.setPhotos(std::make_unique<HeldRecords>(std::vector<PhotoRecord>{untitled}));
    EXPECT_EQ(forwarder.imageTitleAtIndex(0), "");
    forwarder.setAnswers({});
    // The empty title falls back to the file name without its extension, the single byte 0xFF,
    // which is U+00FF in Latin-1 and two bytes in UTF-8.
    EXPECT_EQ(forwarder.imageTitleAtIndex(0), "\xC3\xBF") << "the file name, its stray byte read as Latin-1";
}

TEST(RecordImageSource, MorePhotosThanTheHostCountsAreCountedAsManyAsItCan) {
    HeldRecords source({});
    // 2^33 has 32 zero low bits, so a plain narrowing would count 0 photos; the count must stop at
    // 2147483647 instead.
    source.claimed = std::size_t{1} << 33;
    EXPECT_EQ(source.imageCount(), std::numeric_limits<std::int32_t>::max());
}

}  // namespace
