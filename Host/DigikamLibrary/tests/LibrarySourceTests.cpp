// DigikamLibrarySource on libraries made from digiKam's shipped schema: every answer, the library's
// order, selections, listings, schema versions. Each test program runs these on its own backend.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <map>
#include <tuple>

#include "DigikamLibrary/DigikamLibrarySource.h"
#include "LibraryFixture.h"
#include "TestSupport/Environment.h"
#include "TestSupport/TemporaryDirectory.h"

namespace {

using namespace DigikamLibrary;
using DigikamTest::namesOf;
using DigikamTest::testBackend;

// The fields are read as UTC whatever TZ says: timegm ignores the zone, where mktime would apply
// the Berlin time the fixture sets. tm counts years from 1900 and months from 0, so utc(2024, 7,
// 14, ...) stores 124 and 6.
Foundation::Date utc(int year, int month, int day, int hour, int minute, int second) {
    std::tm civil{};
    civil.tm_year = year - 1900;
    civil.tm_mon = month - 1;
    civil.tm_mday = day;
    civil.tm_hour = hour;
    civil.tm_min = minute;
    civil.tm_sec = second;
    return Foundation::Date(std::chrono::seconds(::timegm(&civil)));
}

// The three overloads turn a date that may be absent into text, so that two of them compare as
// strings and a failed check prints both sides readably. A null pointer and an empty optional both
// become "no date". The RecordedDate form looks at the instant alone.
std::string shown(const Foundation::Date* date) { return date ? Foundation::describeDate(*date) : "no date"; }
std::string shown(const std::optional<Foundation::Date>& date) { return shown(date ? &*date : nullptr); }
std::string shown(const std::optional<Foundation::RecordedDate>& date) { return shown(date ? &date->instant : nullptr); }

// The defaults make a selection that narrows nothing by album or tag: an empty list means no
// restriction. The minimum rating of 0 still leaves out rejected photos, which rate -1, so a test
// that wants those too must pass -1.
Selection select(std::vector<AlbumChoice> albums, std::vector<std::string> tags = {}, bool includeSubTags = true,
                 std::int32_t minimumRating = 0) {
    Selection selection;
    selection.albums = std::move(albums);
    selection.tags = std::move(tags);
    selection.includeSubTags = includeSubTags;
    selection.minimumRating = minimumRating;
    return selection;
}

// Builder and reader meet only through mName: library() creates the database under that name and
// location() points the code under test at the same one. A test therefore fills the library first
// and opens it afterwards, and may go on writing between two opens.
class LibrarySource : public ::testing::Test {
protected:
    void SetUp() override {
        // GTEST_SKIP returns from SetUp, and GoogleTest then leaves the test body out, so no test
        // touches a backend that cannot run. The text after it becomes the reason shown for the
        // skip.
        if (const auto why = testBackend().unavailable(); !why.empty()) GTEST_SKIP() << why;
        mName = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    // A new library of this test's name; fill it, then open it.
    DigikamTest::LibraryBuilder& library() {
        // Created on first use and kept, so every later call in the same test adds to the same
        // library instead of starting an empty one.
        if (!mBuilder) mBuilder = testBackend().create(mName);
        return *mBuilder;
    }
    // The photo files belong under "Pictures" in the temporary folder. The returned value carries
    // that path, which tests need to build the absolute paths they expect.
    DigikamTest::SampleLibrary sample() { return DigikamTest::fillSampleLibrary(library(), mFolder / "Pictures"); }
    LibraryLocation location() { return testBackend().location(mName); }

    // A failed open is recorded as a non-fatal failure and gives null, because a function that
    // returns a value cannot use ASSERT. Callers have to check the pointer with ASSERT_TRUE before
    // they use it. Tests that expect an error call DigikamLibrarySource::open directly instead.
    std::unique_ptr<DigikamLibrarySource> open(const Selection& selection = {}) {
        auto source = DigikamLibrarySource::open(location(), selection, quiet());
        if (!source) ADD_FAILURE() << source.error().message;
        return source ? std::move(source.value()) : nullptr;
    }
    // Warnings are collected rather than printed, so a test can compare them. The callback holds
    // this, so a library or source opened with these options must not outlive the fixture; the
    // tests keep them as locals of the test body, which end earlier.
    LibraryOptions quiet() {
        LibraryOptions options;
        options.warn = [this](const std::string& message) { mWarnings.push_back(message); };
        return options;
    }
    // Finds a photo by name so that a test need not depend on its position. A missing name is a
    // non-fatal failure and yields the number of photos, one past the last index; the accessors
    // are then asked about a photo that is not there.
    static std::int32_t indexOf(DigikamLibrarySource& source, const std::string& name) {
        const auto names = namesOf(source);
        const auto found = std::find(names.begin(), names.end(), name);
        EXPECT_NE(found, names.end()) << name;
        return static_cast<std::int32_t>(found - names.begin());
    }

    // Members are destroyed in reverse order of declaration, so the builder goes before the folder
    // it was given paths in. Keep mFolder above mBuilder.
    TestSupport::TemporaryDirectory mFolder;
    std::string mName;
    std::unique_ptr<DigikamTest::LibraryBuilder> mBuilder;
    // Gathers the warnings of every open in the test, in the order they came. A test that opens
    // several times and checks each one has to clear it in between.
    std::vector<std::string> mWarnings;
    // The library stores local times; the tests read them in a zone with summer time.
    TestSupport::ScopedEnvironment mZone{"TZ", std::string("Europe/Berlin")};
};

TEST_F(LibrarySource, AnswersEveryFieldOfAFullyDescribedPhoto) {
    const auto sample = this->sample();
    auto source = open();
    ASSERT_TRUE(source);
    const auto b = static_cast<std::uint32_t>(indexOf(*source, "b.jpg"));

    EXPECT_EQ(source->imagePathAtIndex(b), (sample.pictures / "2024/Holiday/b.jpg").string());
    EXPECT_EQ(source->imageTitleAtIndex(b), "Sunset");
    EXPECT_EQ(source->imageCommentsAtIndex(b), "At the beach");
    // Keywords are the tags' own names, not their paths: the same tags are listed elsewhere as
    // "People/Family" and "Places/Paris".
    EXPECT_EQ(source->imageKeywordsAtIndex(b), (std::vector<std::string>{"Family", "Paris"}));
    EXPECT_EQ(source->imageRatingAtIndex(b), 4);
    // 10:20:30 in Berlin in July is summer time, two hours east of UTC.
    EXPECT_EQ(source->imageDateAtIndex(b), Foundation::RecordedDate{utc(2024, 7, 14, 8, 20, 30)});
    const auto properties = source->imageTiffPropertiesAtIndex(b);
    ASSERT_TRUE(properties);
    ASSERT_TRUE(properties->find("ModifiedDate"));
    // 06:00 UTC is 08:00 on a Berlin clock in July, so the modification time goes through the same
    // summer time conversion as the creation date.
    EXPECT_EQ(*properties->find("ModifiedDate")->date(), utc(2024, 7, 15, 6, 0, 0));
    const auto size = source->imageSizeAtIndex(b);
    EXPECT_EQ(size.width, 4000.0f);
    EXPECT_EQ(size.height, 3000.0f);
    EXPECT_EQ(source->imageRotationAtIndex(b), 90.0);
    EXPECT_EQ(source->getExtensionForImageFormat(source->imageFormatAtIndex(b)), "jpg");
}

// The fallback title is the file name without its extension, with its case kept, while the
// extension is answered in lower case: "a.CR2" gives "a" and "cr2". An absent rating reads as 0
// and absent dates stay empty instead of becoming some default moment.
TEST_F(LibrarySource, PhotosWithoutValuesGetTheFileNameAsTitleAndNothingElse) {
    sample();
    auto source = open();
    ASSERT_TRUE(source);
    struct Case {
        std::string name, title, extension;
        double rotation;
    };
    for (const Case& expected : {Case{"a.CR2", "a", "cr2", 270}, Case{"x.png", "x", "png", 0}}) {
        SCOPED_TRACE(expected.name);
        const auto at = static_cast<std::uint32_t>(indexOf(*source, expected.name));
        EXPECT_EQ(source->imageTitleAtIndex(at), expected.title);
        EXPECT_EQ(source->imageCommentsAtIndex(at), "");
        EXPECT_TRUE(source->imageKeywordsAtIndex(at).empty());
        EXPECT_EQ(source->imageRatingAtIndex(at), 0);
        EXPECT_FALSE(source->imageDateAtIndex(at));
        const auto properties = source->imageTiffPropertiesAtIndex(at);
        ASSERT_TRUE(properties);
        EXPECT_FALSE(properties->find("ModifiedDate"));
        EXPECT_FALSE(properties->find("ImportedDate")) << "the file does not exist";
        EXPECT_EQ(source->imageRotationAtIndex(at), expected.rotation);
        EXPECT_EQ(source->getExtensionForImageFormat(source->imageFormatAtIndex(at)), expected.extension);
    }
    const auto x = static_cast<std::uint32_t>(indexOf(*source, "x.png"));
    // Unknown dimensions come back as zero, so a caller must be ready for a photo without a size.
    EXPECT_EQ(source->imageSizeAtIndex(x).width, 0.0f);
}

// The order compares paths level by level, not as plain strings. In a byte comparison the space in
// "2024 Trip" (0x20) sorts before the slash in "2024/Holiday" (0x2F), and d.jpg would come ahead
// of a.CR2. Here "2024" and all below it (x.png, a.CR2, b.jpg, c.heic) come first.
TEST_F(LibrarySource, ServesImagesInAlbumPathThenFileNameOrder) {
    sample();
    auto source = open();
    ASSERT_TRUE(source);
    // Sub-albums follow their album before "2024 Trip"; videos and trashed images are no photos.
    EXPECT_EQ(namesOf(*source), (std::vector<std::string>{"top.jpg", "x.png", "a.CR2", "b.jpg", "c.heic", "d.jpg", "ß.jpg"}));
    // Seven photos have the indexes 0 to 6, so 7 is the first one out of range. It must give an
    // empty path and a rating of 0 rather than read past the end.
    EXPECT_FALSE(source->imagePathAtIndex(7));
    EXPECT_EQ(source->imageRatingAtIndex(7), 0);
}

TEST_F(LibrarySource, NonAsciiNamesAndTextsComeBackAsStored) {
    const auto sample = this->sample();
    auto source = open();
    ASSERT_TRUE(source);
    const auto u = static_cast<std::uint32_t>(indexOf(*source, "ß.jpg"));
    EXPECT_EQ(source->imagePathAtIndex(u), (sample.pictures / "Ünïcödé/ß.jpg").string());
    EXPECT_EQ(source->imageTitleAtIndex(u), "夕日 «soir»");
    EXPECT_EQ(source->imageKeywordsAtIndex(u), std::vector<std::string>{"東京"});
}

TEST_F(LibrarySource, SelectsAlbumsTagsAndRatings) {
    sample();
    struct Case {
        const char* what;
        Selection selection;
        std::vector<std::string> names;
    };
    // Albums add up with albums and tags with tags, while the three kinds of condition narrow each
    // other. In the last case "2024" with its sub-albums gives x.png, a.CR2, b.jpg and c.heic;
    // "People" with its sub-tags keeps b.jpg and c.heic; a minimum of 5 drops b.jpg, which is
    // rated 4.
    const Case cases[] = {
        {"whole library", {}, {"top.jpg", "x.png", "a.CR2", "b.jpg", "c.heic", "d.jpg", "ß.jpg"}},
        {"album with sub-albums", select({{"2024/Holiday", true}}), {"a.CR2", "b.jpg", "c.heic"}},
        {"album alone", select({{"2024/Holiday", false}}), {"a.CR2", "b.jpg"}},
        {"slashes ignored", select({{"/2024/", false}}), {"x.png"}},
        {"top album alone", select({{"", false}}), {"top.jpg"}},
        {"two albums", select({{"Ünïcödé", true}, {"2024 Trip", true}}), {"d.jpg", "ß.jpg"}},
        {"tag by name", select({}, {"Family"}), {"b.jpg", "c.heic"}},
        {"tag without sub-tags", select({}, {"Family"}, false), {"b.jpg"}},
        {"tag with nested sub-tags", select({}, {"People"}), {"b.jpg", "c.heic", "d.jpg"}},
        {"tag by path", select({}, {"Places/Paris"}), {"b.jpg"}},
        {"minimum rating", select({}, {}, true, 4), {"b.jpg", "c.heic"}},
        {"all together", select({{"2024", true}}, {"People"}, true, 5), {"c.heic"}},
    };
    // The same photos whether the source is opened on its own or through the host's library interface.
    auto library = Library::open(location(), quiet());
    ASSERT_TRUE(library) << library.error().message;
    // Held as the base type on purpose: the calls below go through the host's interface, so they
    // also cover the overrides and not just the concrete class.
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
    // An unknown tag must reach the caller of the interface as a typed error, not as an empty set
    // of photos that would look like a valid answer.
    const auto missing = anyLibrary.openPhotos(select({}, {"Nobody"}));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, LibraryError::Kind::NoSuchTag);
}

// digiKam keeps a rejection apart from the stars, as the internal pick label tag, and stores -1 for
// "no rating": a rejected photo is -1 whatever its stars, and a minimum of 0 or more leaves it out.
TEST_F(LibrarySource, ARejectedPhotoIsMinusOneWhateverItsStars) {
    auto& library = this->library();
    const auto album = library.addAlbum(library.addRoot("Pictures", DigikamTest::pathIdentifier(mFolder / "Pictures"), "/"), "/");
    const auto internal = library.addTag(0, "_Digikam_Internal_Tags_");
    library.markInternal(internal);
    // Both the parent tag and each label below it are marked internal. The lookalike tag has the
    // same name without the mark, which shows that the mark, and not the name alone, makes a photo
    // rejected.
    auto internalTag = [&](const std::string& name) {
        const auto tag = library.addTag(internal, name);
        library.markInternal(tag);
        return tag;
    };
    const auto rejected = internalTag("Pick Label Rejected");
    const auto accepted = internalTag("Pick Label Accepted");
    const auto lookalike = library.addTag(0, "Pick Label Rejected");  // the user's own tag of that name
    // stars is the value written to the library and rating the answer expected from the source.
    // They differ where the label overrides the stars (4 becomes -1) and where -1 stands for no
    // rating (it becomes 0).
    struct Photo {
        std::string name;
        std::int64_t stars;
        std::vector<std::int64_t> tags;
        std::int32_t rating;
    };
    const Photo photos[] = {
        {"accepted.jpg", 2, {accepted}, 2},
        {"lookalike.jpg", 1, {lookalike}, 1},
        {"rated.jpg", 3, {}, 3},
        {"rejected-starred.jpg", 4, {rejected}, -1},
        {"rejected.jpg", 0, {rejected}, -1},
        {"unrated.jpg", -1, {}, 0},
    };
    for (const Photo& photo : photos) {
        DigikamTest::PhotoSpec spec;
        spec.album = album;
        spec.name = photo.name;
        spec.rating = photo.stars;
        const auto id = library.addPhoto(spec);
        for (const auto tag : photo.tags) library.tagPhoto(id, tag);
    }
    // A minimum of -1 is the one that lets rejected photos in. The count check then makes sure
    // none of the six was dropped before the ratings are compared one by one.
    auto every = open(select({}, {}, true, -1));
    ASSERT_TRUE(every);
    ASSERT_EQ(every->imageCount(), static_cast<std::int32_t>(std::size(photos)));
    for (const Photo& photo : photos) {
        SCOPED_TRACE(photo.name);
        EXPECT_EQ(every->imageRatingAtIndex(static_cast<std::uint32_t>(indexOf(*every, photo.name))), photo.rating);
    }
    // The user's own tag is an ordinary keyword although it is spelled like the internal label.
    EXPECT_EQ(every->imageKeywordsAtIndex(static_cast<std::uint32_t>(indexOf(*every, "lookalike.jpg"))),
              std::vector<std::string>{"Pick Label Rejected"});

    // At 0 the unrated photo stays and both rejected ones go; at 1 the unrated one goes too. At 3
    // the rejected photo with 4 stars must still be absent, so the filter has to work on the
    // answered rating and not on the stored stars.
    const struct {
        std::int32_t minimum;
        std::vector<std::string> names;
    } cases[] = {
        {0, {"accepted.jpg", "lookalike.jpg", "rated.jpg", "unrated.jpg"}},
        {1, {"accepted.jpg", "lookalike.jpg", "rated.jpg"}},
        {3, {"rated.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minimum);
        auto source = open(select({}, {}, true, c.minimum));
        ASSERT_TRUE(source);
        EXPECT_EQ(namesOf(*source), c.names);
    }
}

TEST_F(LibrarySource, SelectionNamingWhatIsNotThereIsAnError) {
    sample();
    struct Case {
        Selection selection;
        LibraryError::Kind kind;
        std::string named;
    };
    // One bad entry refuses the whole selection, even next to the valid "2024", so nobody exports
    // less than was asked for without noticing. "2024/Holi" checks that album paths match by whole
    // levels and not as a prefix of "2024/Holiday".
    const Case cases[] = {
        {select({{"2024", true}, {"2023/Missing", true}}), LibraryError::Kind::NoSuchAlbum, "\"2023/Missing\""},
        {select({{"2024/Holi", true}}), LibraryError::Kind::NoSuchAlbum, "\"2024/Holi\""},
        {select({}, {"Nobody"}), LibraryError::Kind::NoSuchTag, "\"Nobody\""},
        {select({}, {"Color Label Red"}), LibraryError::Kind::NoSuchTag, "\"Color Label Red\""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.named);
        auto source = DigikamLibrarySource::open(location(), test.selection, quiet());
        ASSERT_FALSE(source);
        EXPECT_EQ(source.error().kind, test.kind);
        EXPECT_NE(source.error().message.find(test.named), std::string::npos) << source.error().message;
    }
}

TEST_F(LibrarySource, WhatLeavesItsCollectionIsLeftOutAndAlbumsFollowTheTree) {
    const auto root = library().addRoot("Pictures", DigikamTest::pathIdentifier(mFolder.path()), "/");
    // The explicit lengths 9 and 10 keep the bytes after the embedded NUL. Without them the string
    // constructor would stop there, and the rows would turn into the harmless "/2024/x" and a
    // second "a.jpg", testing nothing.
    const std::pair<std::string, std::string> stored[] = {
        {"/2024", "a.jpg"},
        {"/2024/Holiday", "b.jpg"},
        {"/2023", "c.jpg"},
        {"/2024/../2023", "escaped.jpg"},
        {"2024/../../etc", "outside.jpg"},
        {std::string("/2024/x\0y", 9), "cut.jpg"},
        {"/2024", "../../etc/passwd"},
        {"/2024", std::string("a.jpg\0.png", 10)},
    };
    std::map<std::string, std::int64_t> albumIds;
    for (const auto& [path, name] : stored) {
        DigikamTest::PhotoSpec spec;
        // "/2024" occurs three times but must become one album row. emplace inserts a placeholder
        // 0 only for a path not met before, and the real id replaces it at once; later rows with
        // that path reuse the id.
        const auto [at, added] = albumIds.emplace(path, 0);
        if (added) at->second = library().addAlbum(root, path);
        spec.album = at->second;
        spec.name = name;
        library().addPhoto(spec);
    }
    DigikamTest::PhotoSpec elsewhere;
    // The %00 in the identifier is decoded to a NUL byte, which is what gets the whole collection
    // left out. Its photo is added to show that nothing below such a collection is served either.
    elsewhere.album = library().addAlbum(library().addRoot("Cut", "volumeid:?path=/tmp%00/x", "/"), "/2024");
    elsewhere.name = "elsewhere.jpg";
    library().addPhoto(elsewhere);
    const std::string where = describe(location());
    // The vectors are compared whole, so the order counts as well: first the collection, then the
    // albums in the order they were added, then the photos. NUL bytes appear as \0 in the text,
    // which keeps the messages printable.
    const std::vector<std::string> albumWarnings = {
        where + ": collection \"Cut\" is left out: its folder \"/tmp\\0/x\" holds a NUL byte",
        where + ": album \"/2024/../2023\" of collection \"Pictures\" is left out: its path leaves the collection",
        where + ": album \"2024/../../etc\" of collection \"Pictures\" is left out: its path leaves the collection",
        where + ": album \"/2024/x\\0y\" of collection \"Pictures\" is left out: its path holds a NUL byte",
    };
    const std::vector<std::string> photoWarnings = {
        where + ": photo \"../../etc/passwd\" in album \"/2024\" is left out: its name is no file name in the album",
        where + ": photo \"a.jpg\\0.png\" in album \"/2024\" is left out: its name is no file name in the album",
    };
    struct Case {
        const char* what;
        Selection selection;
        std::vector<std::string> names;
        // Bad albums are reported at every open, since the tree is checked whatever is selected,
        // but photos are checked only in albums that are read. Selecting "2023" therefore gives
        // the album warnings without the photo warnings.
        bool reads2024;  // warns of the photos in it
    };
    const Case cases[] = {
        {"whole library", {}, {"c.jpg", "a.jpg", "b.jpg"}, true},
        {"album with sub-albums", select({{"2024", true}}), {"a.jpg", "b.jpg"}, true},
        {"album alone", select({{"2023", false}}), {"c.jpg"}, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        // Warnings pile up over the opens, so without this the second case would also see those of
        // the first.
        mWarnings.clear();
        auto source = open(test.selection);
        ASSERT_TRUE(source);
        EXPECT_EQ(namesOf(*source), test.names);
        std::vector<std::string> warnings = albumWarnings;
        if (test.reads2024) warnings.insert(warnings.end(), photoWarnings.begin(), photoWarnings.end());
        EXPECT_EQ(mWarnings, warnings);
    }
    // A row with exactly this path exists, yet it cannot be chosen: an album that was left out
    // counts as absent for selections too.
    auto named = DigikamLibrarySource::open(location(), select({{"2024/../2023", true}}), quiet());
    ASSERT_FALSE(named);
    EXPECT_EQ(named.error().kind, LibraryError::Kind::NoSuchAlbum);

    auto listing = Library::open(location(), quiet());
    ASSERT_TRUE(listing) << listing.error().message;
    auto albums = listing.value()->albums();
    ASSERT_TRUE(albums);
    std::vector<std::string> paths;
    for (const auto& album : albums.value()) paths.push_back(album.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"Pictures/2023", "Pictures/2024", "Pictures/2024/Holiday"}));
}

// The counts are of photos directly in an album or tag, not of those below it: Holiday has 2
// although Beach below it holds another. "Places" is listed with 0, so an empty parent still shows
// up in the tree.
TEST_F(LibrarySource, ListsAlbumsAndTagsWithoutInternalOnes) {
    const auto sample = this->sample();
    auto library = Library::open(location(), quiet());
    ASSERT_TRUE(library) << library.error().message;
    auto albums = library.value()->albums();
    ASSERT_TRUE(albums);
    std::vector<std::string> paths;
    for (const auto& album : albums.value()) paths.push_back(album.path + "=" + std::to_string(album.photos));
    EXPECT_EQ(paths, (std::vector<std::string>{"Pictures=1", "Pictures/2024=1", "Pictures/2024/Holiday=2",
                                               "Pictures/2024/Holiday/Beach=1", "Pictures/2024 Trip=1",
                                               "Pictures/Ünïcödé=1"}));
    // The third row is Holiday. Its folder is the absolute place on disk, while its path is the
    // name used for choosing and starts with the collection's label.
    EXPECT_EQ(albums.value()[2].folder, (sample.pictures / "2024/Holiday").string());
    EXPECT_EQ(albums.value()[2].collection, "Pictures");

    auto tags = library.value()->tags();
    ASSERT_TRUE(tags);
    std::vector<std::string> tagPaths;
    for (const auto& tag : tags.value()) tagPaths.push_back(tag.path + "=" + std::to_string(tag.photos));
    EXPECT_EQ(tagPaths, (std::vector<std::string>{"People=1", "People/Family=1", "People/Family/Anna=1", "Places=0",
                                                  "Places/Paris=1", "Places/東京=1"}));
}

// digiKam shows each collection as a top node of its own, named by its label; albums are listed and
// chosen under it, a bare album path where one collection alone holds it.
TEST_F(LibrarySource, EachCollectionIsItsOwnTopNamedByItsLabel) {
    // The folder is created before the collection is added, because a collection whose folder is
    // missing causes a warning, and this test expects none.
    auto root = [&](const std::string& label, const std::string& folder) {
        std::filesystem::create_directories(mFolder / folder);
        return library().addRoot(label, DigikamTest::pathIdentifier(mFolder / folder), "/");
    };
    const auto pictures = root("Pictures", "pictures");
    const auto card = root("Card", "card");
    const auto again = root("Pictures", "archive");  // digiKam lets two collections share a label
    // The rows are chosen to collide: "/2024" is in all three collections, two collections share
    // the label "Pictures", and "Card" has a top folder named "Pictures" as well.
    const std::tuple<std::int64_t, std::string, std::string> stored[] = {
        {pictures, "/", "top.jpg"},         {pictures, "/2024", "p.jpg"}, {pictures, "/2024/Holiday", "h.jpg"},
        {card, "/2024", "c.jpg"},           {card, "/Only", "o.jpg"},     {card, "/Pictures", "cp.jpg"},
        {again, "/2024", "a.jpg"},
    };
    for (const auto& [collection, path, name] : stored) {
        DigikamTest::PhotoSpec spec;
        spec.album = library().addAlbum(collection, path);
        spec.name = name;
        library().addPhoto(spec);
    }

    auto listing = Library::open(location(), quiet());
    ASSERT_TRUE(listing) << listing.error().message;
    auto albums = listing.value()->albums();
    ASSERT_TRUE(albums) << albums.error().message;
    // Collections come in the order they were added. "Card" has no photo or album at its top, so
    // it has no row of its own, and the two "Pictures/2024" rows look alike because labels need
    // not be unique.
    std::vector<std::string> rows;
    for (const auto& album : albums.value())
        rows.push_back(album.collection + ": " + album.path + "=" + std::to_string(album.photos));
    // A label that a top folder of another collection is named like is listed by its anchored path.
    EXPECT_EQ(rows, (std::vector<std::string>{"Pictures: /Pictures=1", "Pictures: Pictures/2024=1",
                                              "Pictures: Pictures/2024/Holiday=1", "Card: Card/2024=1",
                                              "Card: Card/Only=1", "Card: Card/Pictures=1",
                                              "Pictures: Pictures/2024=1"}));
    EXPECT_TRUE(mWarnings.empty()) << mWarnings.front();

    struct Case {
        const char* what;
        Selection selection;
        std::vector<std::string> names;
    };
    // A label path reaches every collection with that label: "Pictures/2024/" gives p.jpg and
    // h.jpg from the first and a.jpg from the second. A leading slash anchors the path at the top,
    // so "/Pictures" means the collection and not the folder in "Card".
    const Case cases[] = {
        {"label path, in both collections of that label", select({{"Pictures/2024/", true}}), {"p.jpg", "h.jpg", "a.jpg"}},
        {"label path of one collection", select({{"Card/2024", true}}), {"c.jpg"}},
        {"a collection by its label", select({{"Card", true}}), {"c.jpg", "o.jpg", "cp.jpg"}},
        {"a collection's top alone, anchored", select({{"/Pictures", false}}), {"top.jpg"}},
        {"bare path one collection holds", select({{"Only", true}}), {"o.jpg"}},
        {"bare path below a folder", select({{"/2024/Holiday", false}}), {"h.jpg"}},
        {"every listed path", select({{"/Pictures/2024", false}, {"Card/Pictures", false}}), {"p.jpg", "cp.jpg", "a.jpg"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        auto photos = listing.value()->openPhotos(test.selection);
        ASSERT_TRUE(photos) << photos.error().message;
        EXPECT_EQ(namesOf(*photos.value()), test.names);
    }

    const std::string where = describe(location());
    // An ambiguous name is refused with paths that can be used instead. "Pictures/2024" is offered
    // once although two collections have it, since that one path chooses both. "Card/Holiday"
    // shows that a label confines the search: Holiday exists, but only in "Pictures".
    const std::pair<const char*, std::string> refused[] = {
        {"2024", where + ": \"2024\" is in several collections: \"Pictures/2024\", \"Card/2024\""},
        {"Pictures", where + ": \"Pictures\" names several albums: \"/Pictures\", \"Card/Pictures\""},
        {"Card/Holiday", where + ": no album \"Card/Holiday\" in the library"},
    };
    for (const auto& [name, message] : refused) {
        SCOPED_TRACE(name);
        auto photos = listing.value()->openPhotos(select({{name, true}}));
        ASSERT_FALSE(photos);
        EXPECT_EQ(photos.error().kind, LibraryError::Kind::NoSuchAlbum);
        EXPECT_EQ(photos.error().message, message);
    }
}

// A collection digiKam hides is neither listed nor exported, nor are its photos counted under a tag.
TEST_F(LibrarySource, AHiddenCollectionIsLeftOutWithOneWarning) {
    std::filesystem::create_directories(mFolder / "shown");
    std::filesystem::create_directories(mFolder / "secret");
    const auto shown = library().addRoot("Shown", DigikamTest::pathIdentifier(mFolder / "shown"), "/");
    // The collections are built alike but for this last argument, 2, which is what has this one
    // treated as hidden.
    const auto hidden = library().addRoot("Secret", DigikamTest::pathIdentifier(mFolder / "secret"), "/", 2);
    const auto family = library().addTag(0, "Family");
    // Both collections get the same album path and the same tag. If hidden photos were counted,
    // the tag would show 2 instead of 1.
    for (const auto& [collection, name] : {std::pair{shown, "a.jpg"}, std::pair{hidden, "s.jpg"}}) {
        DigikamTest::PhotoSpec spec;
        spec.album = library().addAlbum(collection, "/2024");
        spec.name = name;
        library().tagPhoto(library().addPhoto(spec), family);
    }

    auto listing = Library::open(location(), quiet());
    ASSERT_TRUE(listing) << listing.error().message;
    ASSERT_EQ(mWarnings.size(), 1u);
    EXPECT_EQ(mWarnings[0], describe(location()) + ": collection \"Secret\" is hidden in digiKam and left out");
    auto albums = listing.value()->albums();
    ASSERT_TRUE(albums) << albums.error().message;
    ASSERT_EQ(albums.value().size(), 1u);
    EXPECT_EQ(albums.value()[0].path, "Shown/2024");
    auto tags = listing.value()->tags();
    ASSERT_TRUE(tags) << tags.error().message;
    ASSERT_EQ(tags.value().size(), 1u);
    EXPECT_EQ(tags.value()[0].photos, 1u);

    // "2024" is accepted as a bare path because the hidden collection does not count as a second
    // holder of it; otherwise the name would be refused as ambiguous.
    for (const Selection& selection : {Selection{}, select({{"2024", true}}), select({}, {"Family"})}) {
        auto photos = listing.value()->openPhotos(selection);
        ASSERT_TRUE(photos) << photos.error().message;
        EXPECT_EQ(namesOf(*photos.value()), std::vector<std::string>{"a.jpg"});
    }
    const auto named = listing.value()->openPhotos(select({{"Secret/2024", true}}));
    ASSERT_FALSE(named);
    EXPECT_EQ(named.error().kind, LibraryError::Kind::NoSuchAlbum);
    // Still one warning after four further requests: it belongs to opening the library, not to
    // each set of photos.
    EXPECT_EQ(mWarnings.size(), 1u);
}

// A collection whose folder is gone is told as one whose volume is not attached; its photos keep their paths.
TEST_F(LibrarySource, ACollectionWhoseFolderIsMissingIsWarnedAboutOnce) {
    // This folder is never created, which is the condition under test.
    const auto gone = mFolder / "gone";
    const auto root = library().addRoot("Gone", DigikamTest::pathIdentifier(gone), "/");
    DigikamTest::PhotoSpec spec;
    spec.album = library().addAlbum(root, "/Trip");
    spec.name = "1.jpg";
    library().addPhoto(spec);
    auto source = open();
    ASSERT_TRUE(source);
    // The path is put together from the stored collection and album, so it is answered although
    // nothing exists there.
    EXPECT_EQ(source->imagePathAtIndex(0), (gone / "Trip/1.jpg").string());
    ASSERT_EQ(mWarnings.size(), 1u);
    EXPECT_EQ(mWarnings[0], describe(location()) + ": collection \"Gone\" (" + DigikamTest::pathIdentifier(gone) +
                                "): its folder " + gone.string() + " is missing; its photos' paths start there");
}

// Tags of one name at the top and further down: the name alone is refused, naming each by a path that
// names it alone; whole paths and a last level that one tag has still choose.
TEST_F(LibrarySource, ATagNameSeveralTagsShareIsRefusedNamingThem) {
    sample();
    const auto tokyo = library().addTag(0, "東京");
    DigikamTest::PhotoSpec spec;
    // The literal 1 is used as the id of the sample's collection, so this line depends on how the
    // sample library is filled.
    spec.album = library().addAlbum(1, "/Tokyo");
    spec.name = "t.jpg";
    library().tagPhoto(library().addPhoto(spec), tokyo);

    auto listing = Library::open(location(), quiet());
    ASSERT_TRUE(listing) << listing.error().message;
    auto tags = listing.value()->tags();
    ASSERT_TRUE(tags) << tags.error().message;
    std::vector<std::string> paths;
    for (const auto& tag : tags.value()) paths.push_back(tag.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"People", "People/Family", "People/Family/Anna", "Places", "Places/Paris",
                                               "Places/東京", "/東京"}));
    // A leading slash anchors a tag at the top level, which is the only way to name the top 東京
    // apart from the one under "Places". The last case joins two tags: b.jpg has Paris and c.heic
    // has Anna.
    const std::pair<std::vector<std::string>, std::vector<std::string>> chosen[] = {
        {{"Places/東京"}, {"ß.jpg"}},
        {{"/東京"}, {"t.jpg"}},
        {{"Paris", "Anna"}, {"b.jpg", "c.heic"}},
    };
    for (const auto& [names, photos] : chosen) {
        SCOPED_TRACE(names.front());
        auto source = open(select({}, names));
        ASSERT_TRUE(source);
        EXPECT_EQ(namesOf(*source), photos);
    }
    auto refused = listing.value()->openPhotos(select({}, {"東京"}));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, LibraryError::Kind::NoSuchTag);
    EXPECT_EQ(refused.error().message,
              describe(location()) + ": \"東京\" names several tags: \"Places/東京\", \"/東京\"");
}

TEST_F(LibrarySource, AcceptsTheSchemaVersionsItKnowsAndRefusesOthers) {
    sample();
    struct Case {
        std::string version, required;
        bool opens;
        std::string says;
    };
    // Both numbers must be within reach. With 18/5 the version itself is too new, though the
    // library asks for no more than 5; with 16/18 the version would do, but the library requires a
    // reader of 18. Versions 6, 15 and 17 open, while 5 is already too old.
    const Case cases[] = {
        {"15", "15", true, ""},
        {"17", "5", true, ""},
        {"6", "5", true, ""},
        {"5", "5", false, "schema version 5 is older"},
        {"18", "18", false, "schema version 18 is newer"},
        {"18", "5", false, "schema version 18 is newer"},
        {"16", "18", false, "schema version 16 is newer"},
        {"fifteen", "5", false, "\"fifteen\" is not a number"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.version + "/" + test.required);
        // Each case overwrites the two settings in the same library, and the fresh open after it
        // has to read them again.
        library().setSetting("DBVersion", test.version);
        library().setSetting("DBVersionRequired", test.required);
        auto opened = Library::open(location(), quiet());
        ASSERT_EQ(static_cast<bool>(opened), test.opens) << (opened ? "" : opened.error().message);
        if (opened) {
            // stoi cannot throw here: the one version that is not a number belongs to a case that
            // must not open.
            EXPECT_EQ(opened.value()->schemaVersion(), std::stoi(test.version));
            continue;
        }
        EXPECT_EQ(opened.error().kind, LibraryError::Kind::UnsupportedSchema);
        EXPECT_NE(opened.error().message.find(test.says), std::string::npos) << opened.error().message;
    }
}

TEST_F(LibrarySource, ALibraryWhoseImagesAreAViewWithoutEndIsRefusedBeforeTheyAreRead) {
    sample();
    DigikamTest::DatabaseWriter& writer = library().writer();
    // The server keeps Images from going while other tables refer to it.
    if (testBackend().name() == "Mariadb") writer.execute("SET FOREIGN_KEY_CHECKS = 0");
    writer.execute("DROP TABLE Images");
    // The recursion has no end condition, so reading rows before the kind of table is checked
    // would keep the test running instead of failing an assertion. The check therefore has to ask
    // the database what Images is without selecting from it.
    writer.execute("CREATE VIEW Images AS WITH RECURSIVE n(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM n)"
                   " SELECT id, 1 AS album, 'x.jpg' AS name, 1 AS status, 1 AS category,"
                   " NULL AS modificationDate, 1 AS fileSize FROM n");
    auto opened = Library::open(location(), quiet());
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind, LibraryError::Kind::NotALibrary);
    EXPECT_EQ(opened.error().message, describe(location()) + ": not a digiKam library (Images is a view, not a table: "
                                                             "its rows are made as they are read)");
}

TEST_F(LibrarySource, ALibraryWithoutASchemaVersionIsNotADigikamLibrary) {
    sample();
    // A missing version means this is no digiKam library at all, a different kind of error from a
    // version that is present but unreadable or out of range.
    library().writer().execute("DELETE FROM Settings WHERE keyword = ?", {std::string("DBVersion")});
    auto opened = Library::open(location(), quiet());
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind, LibraryError::Kind::NotALibrary);
    EXPECT_NE(opened.error().message.find("no DBVersion"), std::string::npos) << opened.error().message;
}

TEST_F(LibrarySource, ReadsLongTextsWhole) {
    const auto root = library().addRoot("Pictures", DigikamTest::pathIdentifier(mFolder.path()), "/");
    DigikamTest::PhotoSpec spec;
    // 300 characters are more than the 255 bytes common Linux file systems allow in one name, so
    // the expected path can come only from the stored text.
    spec.album = library().addAlbum(root, "/" + std::string(300, 'a'));
    spec.name = std::string(200, 'n') + ".jpg";
    const auto id = library().addPhoto(spec);
    std::string comment;
    // Each round adds 6 bytes for "Zeile ", the digits, and 5 for the dash with its spaces, as the
    // dash takes three bytes in UTF-8. That makes 73,890 bytes, beyond what a 64 KiB buffer holds,
    // with multi-byte characters spread over the whole length.
    for (int i = 0; i < 5000; ++i) comment += "Zeile " + std::to_string(i) + " – ";
    library().addComment(id, 1, "x-default", comment);
    auto source = open();
    ASSERT_TRUE(source);
    ASSERT_EQ(source->imageCount(), 1);
    EXPECT_EQ(source->imageCommentsAtIndex(0), comment);
    EXPECT_EQ(source->imagePathAtIndex(0), (mFolder.path() / std::string(300, 'a') / spec.name).string());
}

TEST_F(LibrarySource, StoredDatesThatNameNoMomentGiveNoDate) {
    struct Case {
        const char* stored;
        std::optional<Foundation::Date> date;
        bool sqliteOnly;  // a server's DATETIME column refuses the text before it is stored
    };
    // A text without an offset is Berlin time: 10:00 in February is 09:00 UTC. One with an offset
    // uses that: 10:00 at +14:00 is 20:00 UTC the day before, while +14:01 is past the accepted
    // limit. Impossible days, hour 24, minute 60, trailing text and a one-digit day all give no
    // date, not a shifted one.
    const Case cases[] = {
        {"0000-00-00 00:00:00", std::nullopt, false},  // the server's zero date
        {"2024-02-29 10:00:00", utc(2024, 2, 29, 9, 0, 0), false},
        {"2024-02-31 10:00:00", std::nullopt, true},
        {"2024-04-31T10:00:00Z", std::nullopt, true},
        {"2024-05-01T10:00:00+25:00", std::nullopt, true},
        {"2024-05-01T10:00:00+14:01", std::nullopt, true},
        {"2024-05-01T10:00:00+14:00", utc(2024, 4, 30, 20, 0, 0), true},
        {"2023-02-29T10:00:00", std::nullopt, true},
        {"2024-05-01T24:00:00", std::nullopt, true},
        {"2024-05-01T10:60:00", std::nullopt, true},
        {"2024-05-01T10:00:00 junk", std::nullopt, true},
        {"2024-05-1T10:00:00", std::nullopt, true},
    };
    const auto root = library().addRoot("Pictures", DigikamTest::pathIdentifier(mFolder.path()), "/");
    const auto album = library().addAlbum(root, "/");
    const bool sqlite = testBackend().name() == "Sqlite";
    // The position in this vector is also the file name, so cases skipped on a server leave no gap
    // in the numbers. The pointers stay valid because cases is a fixed array that outlives them.
    std::vector<const Case*> stored;
    for (const auto& c : cases) {
        if (c.sqliteOnly && !sqlite) continue;
        DigikamTest::PhotoSpec spec;
        spec.album = album;
        spec.name = std::to_string(stored.size()) + ".jpg";
        // One text goes into all the date columns, so the photo's own date and its ModifiedDate
        // are tested with the same input.
        spec.creationDate = spec.digitizationDate = spec.modificationDate = std::string(c.stored);
        library().addPhoto(spec);
        stored.push_back(&c);
    }
    auto source = open();
    ASSERT_TRUE(source);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        SCOPED_TRACE(stored[i]->stored);
        // Looked up by name because file names sort as text: "10.jpg" comes before "2.jpg", so i
        // is not the index.
        const auto at = static_cast<std::uint32_t>(indexOf(*source, std::to_string(i) + ".jpg"));
        EXPECT_EQ(shown(source->imageDateAtIndex(at)), shown(stored[i]->date));
        const auto properties = source->imageTiffPropertiesAtIndex(at);
        ASSERT_TRUE(properties);
        const auto* modified = properties->find("ModifiedDate");
        EXPECT_EQ(shown(modified ? modified->date() : nullptr), shown(stored[i]->date));
    }
    // An unusable date is not worth a warning; the photo simply has none.
    EXPECT_TRUE(mWarnings.empty());
}

TEST_F(LibrarySource, ArchivedDateIsTheFileBirthTime) {
    const auto sample = this->sample();
    auto source = open();
    ASSERT_TRUE(source);
    const auto b = static_cast<std::uint32_t>(indexOf(*source, "b.jpg"));
    struct statx facts {};
    // statx can succeed on a file system that records no birth time, so the return value alone
    // proves nothing. Whether the time is there is told by the STATX_BTIME bit in stx_mask, tested
    // below.
    ASSERT_EQ(::statx(AT_FDCWD, (sample.pictures / "2024/Holiday/b.jpg").c_str(), 0, STATX_BTIME, &facts), 0);
    const auto properties = source->imageTiffPropertiesAtIndex(b);
    ASSERT_TRUE(properties);
    // Without a birth time the source must give no ImportedDate rather than fall back on another
    // file time. That is checked before the rest is skipped.
    if (!(facts.stx_mask & STATX_BTIME)) {
        EXPECT_FALSE(properties->find("ImportedDate"));
        GTEST_SKIP() << "this file system keeps no birth times";
    }
    ASSERT_TRUE(properties->find("ImportedDate"));
    // The file was made moments ago, by the sample library.
    const auto age = std::chrono::system_clock::now() - *properties->find("ImportedDate")->date();
    // The file's time and the system clock can differ by a fraction of a second, so an age
    // slightly below zero is allowed.
    EXPECT_GE(age, std::chrono::seconds(-1));
    EXPECT_LT(age, std::chrono::minutes(5));
}

TEST_F(LibrarySource, CollectionWhoseVolumeIsNotMountedIsWarnedAboutOnce) {
    const auto root = library().addRoot("Stick", "volumeid:?uuid=0000-DEAD", "/Photos");
    const auto album = library().addAlbum(root, "/Trip");
    // Two photos in one album, so that a warning given for each photo instead of each collection
    // would show as a second entry.
    for (const char* name : {"1.jpg", "2.jpg"}) {
        DigikamTest::PhotoSpec spec;
        spec.album = album;
        spec.name = name;
        library().addPhoto(spec);
    }
    auto source = open();
    ASSERT_TRUE(source);
    // With the volume absent, the path starts at the folder stored for the collection, "/Photos",
    // with no mount point in front.
    EXPECT_EQ(source->imagePathAtIndex(0), "/Photos/Trip/1.jpg");
    ASSERT_EQ(mWarnings.size(), 1u);
    EXPECT_NE(mWarnings[0].find("collection \"Stick\""), std::string::npos) << mWarnings[0];
    EXPECT_NE(mWarnings[0].find("0000-DEAD is not attached"), std::string::npos) << mWarnings[0];
}

TEST_F(LibrarySource, MessagesStayOneLineWhateverTheLibraryOrTheSelectionHolds) {
    // A line break, an escape sequence and a carriage return in stored text could split or restyle
    // a terminal line. The checks below expect them spelled out as \n, \x1B and \r. The album has
    // no photos, so the collection alone is enough to cause the warning.
    const auto root = library().addRoot("Stick\n\x1B[2J", "volumeid:?uuid=0000-DEAD\r", "/Photos");
    library().addAlbum(root, "/Trip");
    auto listed = open();
    ASSERT_TRUE(listed);
    ASSERT_EQ(mWarnings.size(), 1u);
    EXPECT_NE(mWarnings[0].find("collection \"Stick\\n\\x1B[2J\" (volumeid:?uuid=0000-DEAD\\r)"), std::string::npos)
        << mWarnings[0];

    // The selection comes from the user, and its text is escaped in the same way as what the
    // library stores.
    auto unknown = DigikamLibrarySource::open(location(), select({{"Trip\nx", true}}), quiet());
    ASSERT_FALSE(unknown);
    EXPECT_NE(unknown.error().message.find("\"Trip\\nx\""), std::string::npos) << unknown.error().message;

    library().setSetting("DBVersion", "17\n\xC2\x9B" "31m");
    auto refused = Library::open(location(), quiet());
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message.find("\"17\\n\\u009B31m\" is not a number"), std::string::npos)
        << refused.error().message;
}

// What digiKam stores as it was given (a caption holding a control character, a tag name holding an
// escape, a title that is not UTF-8 where SQLite keeps its bytes) comes out with U+FFFD in its place,
// so every format can hold it, and one warning names each such photo.
TEST_F(LibrarySource, TextsThatXmlCannotCarryAreReplacedWithOneWarningAPhoto) {
    const bool keepsBytes = testBackend().name() == "Sqlite";
    const auto root = library().addRoot("Pictures", DigikamTest::pathIdentifier(mFolder.path()), "/");
    const auto album = library().addAlbum(root, "/");
    const auto escape = library().addTag(0, "Red\x1B[0m");
    // Reads as the tag above once cleaned, so it counts once; a tag without a name is no keyword.
    const auto likeEscape = library().addTag(0, "Red\x01[0m");
    const auto plain = library().addTag(0, "Plain");
    const auto nameless = library().addTag(plain, "");
    auto add = [&](const std::string& name) {
        DigikamTest::PhotoSpec spec;
        spec.album = album;
        spec.name = name;
        return library().addPhoto(spec);
    };
    const auto control = add("control.jpg");
    // The same call fills two fields: text stored with type 1 is answered as the comments and with
    // type 3 as the title.
    library().addComment(control, 1, "x-default", "Bell\x07 and\x01 start");
    library().addComment(control, 3, "x-default", "Fine title");
    const auto tagged = add("tagged.jpg");
    library().tagPhoto(tagged, escape);
    library().tagPhoto(tagged, likeEscape);
    library().tagPhoto(tagged, plain);
    library().tagPhoto(tagged, nameless);
    const auto clean = add("clean.jpg");
    // Tab and line feed are control characters that XML 1.0 does allow, so this photo must keep
    // them and cause no warning.
    library().addComment(clean, 1, "x-default", "Tab\tand line\nbreak stay");
    library().tagPhoto(clean, plain);
    // Neither byte is valid UTF-8 here: E9 would need two continuation bytes but is followed by a
    // space, and FF never occurs in UTF-8. Each one becomes a single U+FFFD.
    if (keepsBytes) library().addComment(add("latin1.jpg"), 3, "x-default", "Caf\xE9 \xFF");

    auto source = open();
    ASSERT_TRUE(source);
    const std::string replaced = "\xEF\xBF\xBD";
    struct Expected {
        std::string name, title, comments;
        std::vector<std::string> keywords;
        bool warns;
    };
    std::vector<Expected> expected = {
        {"clean.jpg", "clean", "Tab\tand line\nbreak stay", {"Plain"}, false},
        {"control.jpg", "Fine title", "Bell" + replaced + " and" + replaced + " start", {}, true},
        {"tagged.jpg", "tagged", "", {"Plain", "Red" + replaced + "[0m"}, true},
    };
    // Inserted third because the list follows the order in which the source serves the photos, by
    // file name: clean, control, latin1, tagged. The loop below uses the position as the index.
    if (keepsBytes)
        expected.insert(expected.begin() + 2, {"latin1.jpg", "Caf" + replaced + " " + replaced, "", {}, true});
    ASSERT_EQ(namesOf(*source).size(), expected.size());
    const std::string why =
        "characters that XML cannot carry in its title, comments or keywords are replaced by U+FFFD";
    std::vector<std::string> warned;
    for (std::uint32_t at = 0; at < expected.size(); ++at) {
        const Expected& photo = expected[at];
        SCOPED_TRACE(photo.name);
        const std::string path = (mFolder.path() / photo.name).string();
        EXPECT_EQ(source->imagePathAtIndex(at), path);
        EXPECT_EQ(source->imageTitleAtIndex(at), photo.title);
        EXPECT_EQ(source->imageCommentsAtIndex(at), photo.comments);
        EXPECT_EQ(source->imageKeywordsAtIndex(at), photo.keywords);
        if (photo.warns) warned.push_back(path + ": " + why);
    }
    // tagged.jpg has two tags with bad characters but appears once, and the warnings follow the
    // order of the photos.
    EXPECT_EQ(mWarnings, warned);
}

TEST_F(LibrarySource, ExportControllerAndClickExportAreTheHostsOwn) {
    sample();
    auto source = open();
    ASSERT_TRUE(source);
    struct Controller final : ExportHost::ExportController {
        void cancel(Foundation::Object*) override {}
    } controller;
    EXPECT_EQ(source->exportController(), nullptr);
    source->setExportController(&controller);
    EXPECT_EQ(source->exportController(), &controller);
    int clicks = 0;
    // A click before a handler is set must pass without effect. That is why two clicks end in a
    // count of 1.
    source->clickExport();
    source->setClickExportHandler([&] { ++clicks; });
    source->clickExport();
    EXPECT_EQ(clicks, 1);
}

}  // namespace
