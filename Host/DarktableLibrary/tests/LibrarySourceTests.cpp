// DarktableLibrarySource on libraries made from darktable's schema: every answer, duplicates, internal
// tags, the library's order, selections and listings.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "DarktableLibrary/DarktableLibrarySource.h"
#include "LibraryFixture.h"
#include "TestSupport/Environment.h"
#include "TestSupport/Files.h"
#include "TestSupport/TemporaryDirectory.h"

namespace {

using namespace DarktableLibrary;
using DarktableTest::namesOf;
using DarktableTest::utc;

// The default minimum of -1 sets no limit and keeps rejected photos; 0 already leaves them out.
Selection select(std::vector<ImageSource::AlbumChoice> albums, std::vector<std::string> tags = {},
                 bool includeSubTags = true, std::int32_t minimumRating = -1) {
    Selection selection;
    selection.albums = std::move(albums);
    selection.tags = std::move(tags);
    selection.includeSubTags = includeSubTags;
    selection.minimumRating = minimumRating;
    return selection;
}

// Each test gets a fresh library in its own temporary folder, so a test may add rolls, images and
// tags without disturbing the others. Additions must come before the source is opened if the test
// is to rely on them.
class LibrarySource : public ::testing::Test {
protected:
    // Only records paths below Pictures. No picture exists on disk until a test writes one, and
    // tests of missing files depend on that.
    void SetUp() override { mSample = DarktableTest::fillSampleLibrary(mBuilder, mFolder / "Pictures"); }

    // Joins the name just as the fixture does, so the result equals the stored film roll's folder
    // exactly. It needs mSample, and so works only after SetUp.
    std::string folder(const char* name) const { return (mSample.pictures / name).string(); }
    // On failure this records the message and returns null without ending the test, so callers
    // assert on the pointer before using it.
    std::unique_ptr<DarktableLibrarySource> open(const Selection& selection = {}) {
        auto source = DarktableLibrarySource::open(mBuilder.libraryPath(), selection);
        if (!source) ADD_FAILURE() << source.error().message;
        return source ? std::move(source.value()) : nullptr;
    }
    // The index of the photo whose title is title.
    static std::uint32_t titled(DarktableLibrarySource& source, const std::string& title) {
        // Takes the first match in library order. What counts as a title depends on the source's
        // current answers: with recorded values only, a photo without a title matches "".
        for (std::int32_t i = 0; i < source.imageCount(); ++i)
            if (source.imageTitleAtIndex(static_cast<std::uint32_t>(i)) == title) return static_cast<std::uint32_t>(i);
        // The failure is not fatal; the caller goes on with photo 0, so later mismatches in the
        // same test may only follow from this one.
        ADD_FAILURE() << "no photo titled " << title;
        return 0;
    }

    // Must be declared before mBuilder, whose initializer uses it. Members are destroyed in
    // reverse order, so the folder also outlives the builder.
    TestSupport::TemporaryDirectory mFolder;
    DarktableTest::LibraryBuilder mBuilder{mFolder / "config"};
    DarktableTest::SampleLibrary mSample;
    // The library stores wall-clock times; the tests read them in a zone with summer time.
    TestSupport::ScopedEnvironment mZone{"TZ", std::string("Europe/Berlin")};
};

// The instant of an answered date, without the offset it may record.
std::optional<Foundation::Date> instantOf(const std::optional<Foundation::RecordedDate>& date) {
    // A missing date stays missing rather than becoming some default instant, so tests can compare
    // absence with nullopt.
    if (!date) return std::nullopt;
    return date->instant;
}

TEST_F(LibrarySource, AnswersEveryFieldOfAFullyDescribedPhoto) {
    // darktable keeps no time of the file's own: Modified is the file's, not when it was edited in darktable.
    std::filesystem::create_directories(folder("2024"));
    // The file has to exist because the modified date is read from it; its content is not needed,
    // so it is left empty.
    const std::string file = folder("2024") + "/lake.jpg";
    TestSupport::writeFile(file, "");
    // The first entry is the access time, left alone by UTIME_OMIT; the second sets the
    // modification time to 22 July 06:00 UTC. The library's own change time is 21 July 09:30, so
    // the two cannot be confused.
    const timespec times[2] = {{0, UTIME_OMIT}, {std::chrono::system_clock::to_time_t(utc(2024, 7, 22, 6, 0, 0)), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    auto source = open();
    ASSERT_TRUE(source);
    const auto lake = titled(*source, "Lake at dawn");

    EXPECT_EQ(source->imagePathAtIndex(lake), folder("2024") + "/lake.jpg");
    EXPECT_EQ(source->imageCommentsAtIndex(lake), "Mist over the water");
    // In tag-name order (People|Family, Places|France|Paris, Zoë), darktable|format|jpg left out.
    EXPECT_EQ(source->imageKeywordsAtIndex(lake), (std::vector<std::string>{"Family", "Paris", "Zoë"}));
    EXPECT_EQ(source->imageRatingAtIndex(lake), 4);
    // 10:20:30.25 in Berlin in July is summer time, two hours east of UTC.
    EXPECT_EQ(instantOf(source->imageDateAtIndex(lake)), utc(2024, 7, 14, 8, 20, 30, 250000));
    const auto properties = source->imageTiffPropertiesAtIndex(lake);
    ASSERT_TRUE(properties);
    // Asserted before the next line dereferences the property, so a missing date ends the test
    // instead of crashing it.
    ASSERT_TRUE(properties->find("ImportedDate"));
    // The fixture wrote 08:00 and 08:00 UTC comes back: unlike the capture time, the import time
    // is not shifted by the Berlin zone.
    EXPECT_EQ(*properties->find("ImportedDate")->date(), utc(2024, 7, 20, 8, 0, 0));
    ASSERT_TRUE(properties->find("ModifiedDate"));
    EXPECT_EQ(*properties->find("ModifiedDate")->date(), utc(2024, 7, 22, 6, 0, 0));
    const auto size = source->imageSizeAtIndex(lake);
    EXPECT_EQ(size.width, 4000.0f);
    EXPECT_EQ(size.height, 3000.0f);
    EXPECT_EQ(source->imageRotationAtIndex(lake), 90.0) << "darktable's 5 is a quarter turn clockwise";
    EXPECT_EQ(source->getExtensionForImageFormat(source->imageFormatAtIndex(lake)), "jpg");
}

TEST_F(LibrarySource, ADuplicateIsAPhotoOfItsOwnOnTheSameFile) {
    auto source = open();
    ASSERT_TRUE(source);
    const auto original = titled(*source, "Lake at dawn");
    const auto duplicate = titled(*source, "Lake, second take");
    // Both entries name one file, so paths cannot tell them apart; the tests find them by title.
    EXPECT_EQ(source->imagePathAtIndex(duplicate), source->imagePathAtIndex(original));
    EXPECT_EQ(source->imageRatingAtIndex(duplicate), 2);
    EXPECT_EQ(source->imageCommentsAtIndex(duplicate), "") << "the original's description is its own";
    // Two tags end in Paris; darktable|changed is internal.
    EXPECT_EQ(source->imageKeywordsAtIndex(duplicate), std::vector<std::string>{"Paris"});
    // The fixture copied the capture time from the original, so both must give the same date.
    EXPECT_EQ(source->imageDateAtIndex(duplicate), source->imageDateAtIndex(original));
    EXPECT_EQ(duplicate, original + 1) << "a duplicate follows its original";
}

TEST_F(LibrarySource, PhotosWithoutValuesGetTheFileNameAsTitleAndNothingElse) {
    auto source = open();
    ASSERT_TRUE(source);
    // No title is stored, so the file name without its extension stands in: street.JPG answers
    // "street".
    const auto street = titled(*source, "street");
    EXPECT_EQ(source->imageCommentsAtIndex(street), "");
    EXPECT_TRUE(source->imageKeywordsAtIndex(street).empty());
    EXPECT_EQ(source->imageRatingAtIndex(street), 1) << "darktable's star on import, as the library says";
    // There is neither a recorded capture time nor a file on disk to take a date from; the next
    // test supplies the file.
    EXPECT_FALSE(source->imageDateAtIndex(street));
    const auto properties = source->imageTiffPropertiesAtIndex(street);
    // The properties are there even when neither date is, so absence shows in each entry and not
    // in the whole set.
    ASSERT_TRUE(properties);
    EXPECT_FALSE(properties->find("ImportedDate"));
    EXPECT_FALSE(properties->find("ModifiedDate")) << "the file does not exist";
    // An unrecorded size is answered as zero, not as an error.
    EXPECT_EQ(source->imageSizeAtIndex(street).width, 0.0f);
    EXPECT_EQ(source->imageRotationAtIndex(street), 0.0);
    EXPECT_EQ(source->getExtensionForImageFormat(source->imageFormatAtIndex(street)), "jpg");
    // Changes the answers of the source already open. The title made from the file name
    // disappears, while the index found earlier stays valid.
    source->setAnswers({.recordedOnly = true});
    EXPECT_EQ(source->imageTitleAtIndex(street), "") << "recorded values only: darktable holds no title";
    EXPECT_EQ(source->imageTitleAtIndex(titled(*source, "Lake at dawn")), "Lake at dawn");
}

// A folder export dates such a photo by its file; the library's export of the same file does too.
TEST_F(LibrarySource, APhotoWithoutACaptureTimeIsDatedByItsFileUnlessOnlyRecordedValuesAreAnswered) {
    // The same path the fixture gave street.JPG, now with a real file behind it.
    const std::string file = folder("2024") + "/street.JPG";
    std::filesystem::create_directories(folder("2024"));
    TestSupport::writeFile(file, "");
    const timespec times[2] = {{0, UTIME_OMIT}, {std::chrono::system_clock::to_time_t(utc(2023, 3, 4, 5, 6, 7)), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    for (const bool recordedOnly : {false, true}) {
        SCOPED_TRACE(recordedOnly ? "recorded values only" : "the host's answers");
        // Opened anew each round, so the answers set in one do not carry over to the other.
        auto source = open();
        ASSERT_TRUE(source);
        source->setAnswers({.recordedOnly = recordedOnly});
        // With recorded values only, street has no title and is looked up by "". The two lake
        // photos before it have titles, so it is the first match, although harbour and scan have
        // none either.
        const auto street = titled(*source, recordedOnly ? "" : "street");
        // Guards that lookup: if the order or the titles changed, "" could find another untitled
        // photo and the date checks would be about the wrong file.
        ASSERT_EQ(source->imagePathAtIndex(street), file);
        // The file's time stands in only when the host's answers are wanted; with recorded values
        // only, the photo has no date.
        EXPECT_EQ(instantOf(source->imageDateAtIndex(street)),
                  recordedOnly ? std::nullopt : std::optional<Foundation::Date>(utc(2023, 3, 4, 5, 6, 7)));
        EXPECT_EQ(instantOf(source->imageDateAtIndex(titled(*source, "Lake at dawn"))), utc(2024, 7, 14, 8, 20, 30, 250000))
            << "a recorded date stays";
    }
}

TEST_F(LibrarySource, RejectedPhotosAreRatedMinusOneAndInternalTagsAreNoKeywords) {
    auto source = open();
    ASSERT_TRUE(source);
    struct Case {
        std::string title;
        double rotation;
        std::string extension;
    };
    // The two photos are rejected in different ways: harbour has bit 8 beside 3 stars, scan has 6
    // in the star bits and no bit 8. Both must give -1. Their stored orientations 6 and 3 become
    // 270 and 180 degrees, and .tif is answered as "tiff".
    for (const Case& expected : {Case{"harbour", 270, "png"}, Case{"scan", 180, "tiff"}}) {
        SCOPED_TRACE(expected.title);
        const auto at = titled(*source, expected.title);
        EXPECT_EQ(source->imageRatingAtIndex(at), -1);
        // harbour carries only the internal Darktable|mode|hdr and scan no tag, so both lists are
        // empty.
        EXPECT_TRUE(source->imageKeywordsAtIndex(at).empty());
        EXPECT_EQ(source->imageRotationAtIndex(at), expected.rotation);
        EXPECT_EQ(source->getExtensionForImageFormat(source->imageFormatAtIndex(at)), expected.extension);
    }
}

TEST_F(LibrarySource, ServesPhotosInFolderThenFileNameThenVersionOrder) {
    auto source = open();
    ASSERT_TRUE(source);
    // Film rolls below a folder follow it before "2024 Trip"; the images were added out of this order.
    EXPECT_EQ(namesOf(*source), (std::vector<std::string>{"lake.jpg", "lake.jpg", "street.JPG", "harbour.png",
                                                          "scan.tif", "d.cr3", "ß.CR2"}));
    // Seven photos take indexes 0 to 6; the first index past the end gives no path.
    EXPECT_FALSE(source->imagePathAtIndex(7));
}

TEST_F(LibrarySource, NonAsciiNamesAndTextsComeBackAsStored) {
    auto source = open();
    ASSERT_TRUE(source);
    // The lookup compares the whole string, so finding the photo already shows that the title
    // survived unchanged.
    const auto at = titled(*source, "夕日 «soir»");
    EXPECT_EQ(source->imagePathAtIndex(at), folder("Ünïcödé") + "/ß.CR2");
    EXPECT_EQ(source->imageKeywordsAtIndex(at), std::vector<std::string>{"Zoë"});
    EXPECT_EQ(source->getExtensionForImageFormat(source->imageFormatAtIndex(at)), "cr2");
}

TEST_F(LibrarySource, TextsXmlCannotCarryBecomeReplacementCharacters) {
    DarktableTest::ImageSpec spec;
    spec.filmRoll = mBuilder.addFilmRoll(folder("Odd"));
    spec.filename = "odd.jpg";
    const auto image = mBuilder.addImage(spec);
    // Keys 2 and 3 are title and description. U+0001 is a control character that XML 1.0 forbids.
    mBuilder.setMetadata(image, 2, std::string("Pic\x01t"));
    // A lone 0xE9 is é in Latin-1 but an incomplete sequence in UTF-8, so it too is replaced.
    mBuilder.setMetadata(image, 3, std::string("caf\xE9"));
    // Two different tags in the library, since their control characters differ. Both turn into the
    // same text, so keywords must be made unique after the replacement and not before.
    mBuilder.tagImage(image, mBuilder.addTag("Gr\x02n"));
    mBuilder.tagImage(image, mBuilder.addTag("Gr\x03n"));
    // Selecting the new roll alone puts its one photo at index 0.
    auto source = open(select({{folder("Odd"), false}}));
    ASSERT_TRUE(source);
    ASSERT_EQ(source->imageCount(), 1);
    EXPECT_EQ(source->imageTitleAtIndex(0), "Pic\uFFFDt");
    EXPECT_EQ(source->imageCommentsAtIndex(0), "caf\uFFFD");
    EXPECT_EQ(source->imageKeywordsAtIndex(0), std::vector<std::string>{"Gr\uFFFDn"}) << "the two tags read alike";
}

TEST_F(LibrarySource, SelectsFilmRollsTagsAndRatings) {
    const std::vector<std::string> year{"lake.jpg", "lake.jpg", "street.JPG"};
    struct Case {
        const char* what;
        Selection selection;
        std::vector<std::string> names;
    };
    // Each filter narrows the others' result. In the last case 2024 with its subfolders gives five
    // photos, Places leaves the two lake.jpg, and a minimum of 3 keeps the one with 4 stars.
    // Photos come in library order, not in the order chosen: Ünïcödé is named first, yet d.cr3
    // leads. harbour.png keeps 3 stars but fails a minimum of 3 because it is rejected. Places
    // without the tags below it is a valid choice that matches nothing.
    const Case cases[] = {
        {"whole library", {}, {"lake.jpg", "lake.jpg", "street.JPG", "harbour.png", "scan.tif", "d.cr3", "ß.CR2"}},
        {"film roll with those below", select({{folder("2024"), true}}),
         {"lake.jpg", "lake.jpg", "street.JPG", "harbour.png", "scan.tif"}},
        {"film roll alone", select({{folder("2024"), false}}), year},
        {"slashes ignored", select({{folder("2024") + "/", false}}), year},
        {"a folder holding none itself", select({{mSample.pictures.string(), true}}),
         {"lake.jpg", "lake.jpg", "street.JPG", "harbour.png", "scan.tif", "d.cr3", "ß.CR2"}},
        {"two film rolls", select({{folder("Ünïcödé"), true}, {folder("2024 Trip"), true}}), {"d.cr3", "ß.CR2"}},
        {"tag by whole name", select({}, {"Places|Texas|Paris"}), {"lake.jpg"}},
        {"tag by its one last level", select({}, {"Family"}), {"lake.jpg", "d.cr3"}},
        {"level above tags", select({}, {"Places"}), {"lake.jpg", "lake.jpg"}},
        {"level above tags without those below", select({}, {"Places"}, false), {}},
        {"tag without those below", select({}, {"People|Family"}, false), {"lake.jpg", "d.cr3"}},
        {"minimum rating", select({}, {}, true, 3), {"lake.jpg", "d.cr3", "ß.CR2"}},
        {"no minimum but not rejected", select({}, {}, true, 0), {"lake.jpg", "lake.jpg", "street.JPG", "d.cr3", "ß.CR2"}},
        {"one star leaves out only the rejected", select({}, {}, true, 1),
         {"lake.jpg", "lake.jpg", "street.JPG", "d.cr3", "ß.CR2"}},
        {"no stars leaves out only the rejected", select({}, {}, true, 0),
         {"lake.jpg", "lake.jpg", "street.JPG", "d.cr3", "ß.CR2"}},
        {"all together", select({{folder("2024"), true}}, {"Places"}, true, 3), {"lake.jpg"}},
    };
    // The same photos whether the source is opened on its own or through the host's library interface.
    auto library = Library::open(mBuilder.libraryPath());
    ASSERT_TRUE(library) << library.error().message;
    // Opening through the base interface checks that the virtual path passes the whole selection
    // on.
    ImageSource::PhotoLibrary& anyLibrary = *library.value();
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        auto source = open(test.selection);
        ASSERT_TRUE(source);
        EXPECT_EQ(namesOf(*source), test.names);
        auto photos = anyLibrary.openPhotos(test.selection);
        ASSERT_TRUE(photos) << photos.error().message;
        EXPECT_EQ(namesOf(*photos.value()), test.names);
    }
    // Both versions are called lake.jpg, so the name list cannot show which one was chosen; the
    // title shows it is the duplicate.
    auto texas = open(select({}, {"Places|Texas|Paris"}));
    ASSERT_TRUE(texas);
    EXPECT_EQ(texas->imageTitleAtIndex(0), "Lake, second take");
}

TEST_F(LibrarySource, SelectionNamingWhatIsNotThereOrIsAmbiguousIsAnError) {
    struct Case {
        Selection selection;
        LibraryError::Kind kind;
        std::vector<std::string> named;
    };
    // One missing folder refuses the whole selection, even beside one that exists. "202" begins
    // the name of a real folder but is no folder itself. Pictures holds no photos directly, so it
    // is refused without its subfolders though accepted with them. An ambiguous tag has the same
    // kind as an unknown one, but its message lists the candidates. Internal tags count as absent,
    // by whole name as by last level.
    const Case cases[] = {
        {select({{folder("2024"), true}, {folder("2023"), true}}), LibraryError::Kind::NoSuchAlbum, {folder("2023")}},
        {select({{folder("202"), true}}), LibraryError::Kind::NoSuchAlbum, {folder("202")}},
        {select({{mSample.pictures.string(), false}}), LibraryError::Kind::NoSuchAlbum, {mSample.pictures.string()}},
        {select({}, {"Nobody"}), LibraryError::Kind::NoSuchTag, {"\"Nobody\""}},
        {select({}, {"Paris"}), LibraryError::Kind::NoSuchTag, {"\"Paris\"", "Places|France|Paris", "Places|Texas|Paris"}},
        {select({}, {"darktable|format|jpg"}), LibraryError::Kind::NoSuchTag, {"\"darktable|format|jpg\""}},
        {select({}, {"jpg"}), LibraryError::Kind::NoSuchTag, {"\"jpg\""}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.named.front());
        // Calls the library directly because the fixture's open() would report the expected error
        // as a test failure.
        auto source = DarktableLibrarySource::open(mBuilder.libraryPath(), test.selection);
        ASSERT_FALSE(source);
        EXPECT_EQ(source.error().kind, test.kind);
        EXPECT_TRUE(source.error().message.starts_with(mBuilder.libraryPath().string() + ": ")) << source.error().message;
        for (const auto& named : test.named)
            EXPECT_NE(source.error().message.find(named), std::string::npos) << source.error().message;
    }
}

// A tag at the top whose name another tag ends in: the name alone is refused, naming each by a spelling
// that names it alone, and each such spelling chooses it.
TEST_F(LibrarySource, ATopTagAndAnothersLastLevelAreRefusedAloneAndChosenByTheirSpellings) {
    // Added after SetUp and only here, so in the other tests "Paris" stays ambiguous between two
    // tags, not three.
    mBuilder.tagImage(mSample.street, mBuilder.addTag("Paris"));
    auto refused = DarktableLibrarySource::open(mBuilder.libraryPath(), select({}, {"Paris"}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, LibraryError::Kind::NoSuchTag);
    // The top tag is written "|Paris": the leading bar says that nothing stands above it, which
    // tells it from the tags that merely end in Paris.
    EXPECT_EQ(refused.error().message, mBuilder.libraryPath().string() +
                                           ": \"Paris\" names several tags: \"|Paris\", \"Places|France|Paris\", "
                                           "\"Places|Texas|Paris\"");
    auto library = Library::open(mBuilder.libraryPath());
    ASSERT_TRUE(library) << library.error().message;
    auto tags = library.value()->tags();
    ASSERT_TRUE(tags) << tags.error().message;
    std::map<std::string, std::vector<std::string>> chosen;
    for (const auto& tag : tags.value()) {
        // name is the last level alone, so this keeps the three tags ending in Paris and skips the
        // levels above them.
        if (tag.name != "Paris") continue;
        // Feeds the listed path straight back as a selection, so a listing that gave the bare
        // "Paris" would be refused here.
        auto source = open(select({}, {tag.path}));
        ASSERT_TRUE(source) << tag.path;
        chosen[tag.path] = namesOf(*source);
    }
    // Comparing whole maps also fails on a missing or extra spelling. The original lake.jpg and
    // its duplicate both carry the French tag, and only the duplicate the Texan one.
    EXPECT_EQ(chosen, (std::map<std::string, std::vector<std::string>>{{"|Paris", {"street.JPG"}},
                                                                      {"Places|France|Paris", {"lake.jpg", "lake.jpg"}},
                                                                      {"Places|Texas|Paris", {"lake.jpg"}}}));
}

TEST_F(LibrarySource, ListsFilmRollsAndTagsWithoutInternalOnes) {
    auto library = Library::open(mBuilder.libraryPath());
    ASSERT_TRUE(library) << library.error().message;
    auto albums = library.value()->albums();
    ASSERT_TRUE(albums) << albums.error().message;
    std::vector<std::string> rolls;
    // Here an album is a film roll, so its path and its folder are the same and it belongs to no
    // collection.
    for (const auto& album : albums.value()) {
        EXPECT_EQ(album.folder, album.path);
        EXPECT_EQ(album.collection, "");
        rolls.push_back(album.path + "=" + std::to_string(album.photos));
    }
    // A roll counts its own photos only: 2024 has 3, without the 2 in its Trip subfolder.
    // Duplicates and rejected photos count, and a roll without images is still listed.
    EXPECT_EQ(rolls, (std::vector<std::string>{folder("2024") + "=3", folder("2024/Trip") + "=2", folder("2024 Trip") + "=1",
                                               folder("Empty") + "=0", folder("Ünïcödé") + "=1"}));

    auto tags = library.value()->tags();
    ASSERT_TRUE(tags) << tags.error().message;
    std::vector<std::string> listed;
    for (const auto& tag : tags.value()) listed.push_back(tag.path + "=" + std::to_string(tag.photos));
    // Levels that are no tags themselves, such as Places and Places|France, are listed with 0,
    // because counts are not summed upwards. Family has 2, from lake.jpg and d.cr3. Zoë is written
    // without a leading bar, as no other tag ends in that name.
    EXPECT_EQ(listed, (std::vector<std::string>{"Events=0", "Events|Wedding=0", "People=0", "People|Family=2", "Places=0",
                                                "Places|France=0", "Places|France|Paris=2", "Places|Texas=0",
                                                "Places|Texas|Paris=1", "Zoë=2"}));
    const auto paris = std::find_if(tags->begin(), tags->end(), [](const auto& tag) { return tag.path == "Places|France|Paris"; });
    // Must stop the test if the tag is absent, since the next line dereferences the iterator.
    ASSERT_NE(paris, tags->end());
    EXPECT_EQ(paris->name, "Paris");
}

}  // namespace
