// RecordImageSource: every photo operation answered from a record, nothing past the end, and the
// properties hook asked only for the TIFF properties.
#include <gtest/gtest.h>

#include <limits>

#include "HeldRecords.h"
#include "ImageSource/ImageFormats.h"
#include "ImageSource/RecordImageSource.h"

namespace {

using ImageSource::PhotoRecord;
using ImageSource::RecordedDate;
using ImageSourceTest::HeldRecords;

Foundation::Date instant(long long seconds) { return Foundation::Date(std::chrono::seconds(seconds)); }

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
    EXPECT_EQ(source.imageDateAtIndex(0), instant(1000));  // the instant, whatever offset it recorded
    EXPECT_EQ(source.imageTiffPropertiesAtIndex(0),
              (Foundation::Record{{"ModifiedDate", Foundation::Value(instant(2000))},
                                  {"ImportedDate", Foundation::Value(instant(3000))}}));
    EXPECT_EQ(source.imageSizeAtIndex(0).width, 4032.0f);
    EXPECT_EQ(source.imageSizeAtIndex(0).height, 3024.0f);
    EXPECT_EQ(source.imageKeywordsAtIndex(0), (std::vector<std::string>{"water", "morning"}));
    EXPECT_EQ(source.imageCommentsAtIndex(0), "at dawn");
    EXPECT_EQ(source.imageRatingAtIndex(0), -1);
    EXPECT_EQ(source.imageRotationAtIndex(0), 270.0);
    EXPECT_EQ(source.getExtensionForImageFormat(source.imageFormatAtIndex(0)), "cr2");
    EXPECT_EQ(source.getExtensionForImageFormat(0), std::nullopt);
    EXPECT_EQ(source.propertyReads, 1) << "only the TIFF properties ask for them";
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
    EXPECT_EQ(source.imageTiffPropertiesAtIndex(1), Foundation::Record{});
    EXPECT_EQ(source.imageTiffPropertiesAtIndex(2), std::nullopt);
}

TEST(RecordImageSource, PastTheLastPhotoEveryAnswerIsEmptyAndNoRecordIsAsked) {
    PhotoRecord undated = fullRecord();
    undated.created.reset();
    HeldRecords source({undated});
    EXPECT_EQ(source.imageDateAtIndex(0), std::nullopt);
    source.plainReads = 0;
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
        EXPECT_EQ(source.imageFormatAtIndex(index), 0u);
    }
    EXPECT_EQ(source.plainReads, 0);
    EXPECT_EQ(source.propertyReads, 0);
}

TEST(RecordImageSource, MorePhotosThanTheHostCountsAreCountedAsManyAsItCan) {
    HeldRecords source({});
    source.claimed = std::size_t{1} << 33;
    EXPECT_EQ(source.imageCount(), std::numeric_limits<std::int32_t>::max());
}

}  // namespace
