// PhotoFilter: which records lie within the bounds, and the filtered source: the kept photos in their
// order, each photo of the source read once, and the reading told as it goes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "HeldRecords.h"
#include "ImageSource/PhotoFilter.h"

namespace {

using ImageSource::FilteredImageSource;
using ImageSource::PhotoFilter;
using ImageSource::PhotoRecord;
using ImageSourceTest::HeldRecords;

// Checks which photos a filter keeps, first by putting plain records to keeps(), then through a
// FilteredImageSource that owns a HeldRecords with read counters. The filtered source makes its
// choice once, in choose() or at the first count, and afterwards takes an index among the kept
// photos to the matching photo of the source. The counters show when records are fetched. Times
// are given as seconds since 1970, so that bounds and photos compare as small numbers.
Foundation::Date instant(long long seconds) { return Foundation::Date(std::chrono::seconds(seconds)); }

// Without created the record's date stays unset, which is how the tests make an undated photo.
PhotoRecord photo(std::string path, std::int32_t rating, std::optional<long long> created) {
    PhotoRecord record;
    record.path = std::move(path);
    record.rating = rating;
    if (created) record.created = ImageSource::RecordedDate{instant(*created), 120};
    return record;
}

// Rated -1 (rejected) to 5; created at 100, 200 (twice) and 300 seconds, one never.
std::vector<PhotoRecord> photos() {
    return {photo("rejected", -1, 200), photo("unrated", 0, 100), photo("three", 3, 200), photo("five", 5, 300),
            photo("undated", 4, std::nullopt)};
}

std::vector<std::string> kept(const PhotoFilter& filter) {
    std::vector<std::string> paths;
    for (const PhotoRecord& record : photos())
        if (filter.keeps(record)) paths.push_back(record.path);
    return paths;
}

TEST(PhotoFilter, KeepsWhatLiesWithinEveryBoundInclusiveAndNoUndatedPhotoForADateBound) {
    struct Case {
        std::string label;
        PhotoFilter filter;
        std::vector<std::string> paths;
    };
    // The braces hold the least rating, the earliest and the latest instant; {} leaves a bound
    // open. With {1, 150, 300} the ratings -1 and 0 are too low, 3 at 200 passes, 5 at 300 passes
    // on the inclusive end, and the undated 4 meets the rating but not the dates.
    const Case cases[] = {
        {"no bound", {}, {"rejected", "unrated", "three", "five", "undated"}},
        {"rating 0 leaves out the rejected", {0, {}, {}}, {"unrated", "three", "five", "undated"}},
        {"rating 4", {4, {}, {}}, {"five", "undated"}},
        {"since, inclusive", {{}, instant(200), {}}, {"rejected", "three", "five"}},
        {"until, inclusive", {{}, {}, instant(200)}, {"rejected", "unrated", "three"}},
        {"one instant", {{}, instant(200), instant(200)}, {"rejected", "three"}},
        {"every bound", {1, instant(150), instant(300)}, {"three", "five"}},
        {"an empty span", {{}, instant(201), instant(299)}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A least rating of 0 narrows too, since it drops the rejected -1, so an unset rating must
        // stay distinct from 0.
        EXPECT_EQ(c.filter.narrows(), c.label != "no bound");
        EXPECT_EQ(kept(c.filter), c.paths);
    }
}

// A photo whose file alone gives a time is created then, as the export answers it, unless only
// recorded values are answered.
TEST(PhotoFilter, ADateBoundTakesTheFilesTimeForAnUnrecordedDateUnlessOnlyRecordedValuesCount) {
    PhotoRecord undated = photo("undated", 0, std::nullopt);
    undated.fileModified = instant(150);
    PhotoRecord dated = photo("dated", 0, 300);
    dated.fileModified = instant(150);
    // The file time 150 lies inside these bounds and the recorded 300 outside, so the answer shows
    // which of the two was compared.
    PhotoFilter filter{{}, instant(100), instant(200)};
    EXPECT_TRUE(filter.keeps(undated));
    EXPECT_FALSE(filter.keeps(dated)) << "a recorded date wins over the file's time";
    filter.recordedOnly = true;
    EXPECT_FALSE(filter.keeps(undated));
}

TEST(FilteredImageSource, AnswersForTheKeptPhotosInTheSourcesOrderReadingEachOnce) {
    auto held = std::make_unique<HeldRecords>(photos());
    // Taken before the move: the filtered source owns the records from then on, and this reference
    // holds as long as filtered lives.
    HeldRecords& source = *held;
    FilteredImageSource filtered(std::move(held), {3, {}, {}});
    std::vector<std::pair<std::size_t, std::size_t>> told;
    filtered.choose([&](std::size_t read, std::size_t total) { told.emplace_back(read, total); });
    EXPECT_EQ(told, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));
    EXPECT_EQ(source.plainReads, 5);
    // A second call must neither report progress nor read again, so the callback fails the test if
    // it runs.
    filtered.choose([&](std::size_t, std::size_t) { ADD_FAILURE() << "chosen twice"; });
    EXPECT_EQ(source.plainReads, 5);

    ASSERT_EQ(filtered.imageCount(), 3);
    EXPECT_EQ(filtered.sourceCount(), 5u);
    EXPECT_EQ(filtered.imagePathAtIndex(0), "three");
    EXPECT_EQ(filtered.imagePathAtIndex(1), "five");
    EXPECT_EQ(filtered.imagePathAtIndex(2), "undated");
    // Index 1 among the kept photos is index 3 of the source, which holds the 5.
    EXPECT_EQ(filtered.imageRatingAtIndex(1), 5);
    EXPECT_EQ(filtered.imagePathAtIndex(3), std::nullopt);
    // The TIFF properties still come through the source's own hook.
    EXPECT_EQ(source.propertyReads, 0);
    EXPECT_EQ(filtered.imageTiffPropertiesAtIndex(1), std::nullopt);
    EXPECT_EQ(source.propertyReads, 1);
}

TEST(FilteredImageSource, TheFirstCountReadsThePhotosWhenNothingChoseThemBefore) {
    auto held = std::make_unique<HeldRecords>(photos());
    HeldRecords& source = *held;
    FilteredImageSource filtered(std::move(held), {{}, instant(300), {}});
    // Construction fetches nothing; the count that follows has to trigger the choice.
    EXPECT_EQ(source.plainReads, 0);
    EXPECT_EQ(filtered.imageCount(), 1);
    EXPECT_EQ(filtered.imagePathAtIndex(0), "five");
    FilteredImageSource none(std::make_unique<HeldRecords>(std::vector<PhotoRecord>{}), {5, {}, {}});
    EXPECT_EQ(none.imageCount(), 0);
    EXPECT_EQ(none.imagePathAtIndex(0), std::nullopt);
}

}  // namespace
