// ShotwellLibrarySource on libraries made with Shotwell's own tables: every answer, the library's
// order, selections, listings, schema versions.
#include <gtest/gtest.h>

#include <optional>

#include "LibraryFixture.h"
#include "ShotwellLibrary/ShotwellLibrarySource.h"
#include "TestSupport/Environment.h"
#include "TestSupport/TemporaryDirectory.h"

namespace {

using namespace ShotwellLibrary;
using ShotwellTest::namesOf;
using ShotwellTest::utc;

// Builds a Selection in one expression for the case tables. The defaults filter nothing out: -1 is
// the rating of a rejected photo, so even those pass, and a minimum of 0 is what leaves them out.
Selection select(std::vector<std::string> albums, std::vector<std::string> tags = {}, std::int32_t minimumRating = -1,
                 bool includeSubTags = true) {
    Selection selection;
    for (auto& album : albums) selection.albums.push_back({std::move(album), true});
    selection.tags = std::move(tags);
    selection.minimumRating = minimumRating;
    selection.includeSubTags = includeSubTags;
    return selection;
}

// Everything the source answers for one photo.
struct Answers {
    std::string path, title, comments;
    std::vector<std::string> keywords;
    // Optional, so that a missing date stays distinct from the epoch, which is a real answer for a
    // version 24 library.
    std::optional<Foundation::Date> created, modified, imported;
    float width = 0, height = 0;
    std::int32_t rating = 0;
    double rotation = 0;
    std::optional<std::string> extension;
};

// The instant of an answered date, without the offset it may record.
std::optional<Foundation::Date> instantOf(const std::optional<Foundation::RecordedDate>& date) {
    if (!date) return std::nullopt;
    return date->instant;
}

// Three kinds of absence end in the same nullopt: no record, no such key, or a value that is not a
// date. A property of the wrong type therefore shows up in a test as a missing date, not as a
// crash.
std::optional<Foundation::Date> dateIn(const std::optional<Foundation::Record>& properties, const char* key) {
    if (!properties) return std::nullopt;
    const auto* value = properties->find(key);
    if (value == nullptr || value->date() == nullptr) return std::nullopt;
    return *value->date();
}

// Asks the source each question once for one photo and puts the answers in a form that compares
// with ==. It reads whatever answer mode the source is in at that moment, so the same index can
// give different Answers after setAnswers.
Answers answersAt(ExportHost::ExportImageSource& source, std::uint32_t index) {
    Answers answers;
    // The "(none)" marks an answer that is absent altogether, so it cannot pass for an empty text.
    // The tests expect an empty comment for a photo without one, and "(none)" would fail them.
    answers.path = source.imagePathAtIndex(index).value_or("(none)");
    answers.title = source.imageTitleAtIndex(index).value_or("(none)");
    answers.comments = source.imageCommentsAtIndex(index).value_or("(none)");
    answers.keywords = source.imageKeywordsAtIndex(index);
    answers.created = instantOf(source.imageDateAtIndex(index));
    const auto properties = source.imageTiffPropertiesAtIndex(index);
    // EXPECT does not stop the helper, and dateIn accepts a missing record, so the remaining
    // answers are still collected and compared.
    EXPECT_TRUE(properties) << "the library keeps the file's times for every photo";
    answers.modified = dateIn(properties, "ModifiedDate");
    answers.imported = dateIn(properties, "ImportedDate");
    const auto size = source.imageSizeAtIndex(index);
    answers.width = size.width;
    answers.height = size.height;
    answers.rating = source.imageRatingAtIndex(index);
    answers.rotation = source.imageRotationAtIndex(index);
    // The extension is reached through the format, not cut from the path, which is why lake.CR2 is
    // expected to answer "cr2" and rejected.tif "tiff".
    answers.extension = source.getExtensionForImageFormat(source.imageFormatAtIndex(index));
    return answers;
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own
// temporary folder and no writer. The library, the writer and the sources all meet at the one path
// file() returns; a test either fills it through library() or makes its own short-lived writer
// there.
class LibrarySource : public ::testing::Test {
protected:
    std::filesystem::path file() const { return mFolder / "photo.db"; }
    // Only a path to store in the rows. The tests put no pictures there, so an answer cannot
    // depend on reading an image from disk.
    std::filesystem::path pictures() const { return mFolder / "Pictures"; }

    // A new library with the sample's photos, of schema version 20 unless a test sets another.
    ShotwellTest::LibraryWriter& library(int schemaVersion = ShotwellTest::kShotwell030SchemaVersion) {
        // The writer is made on the first call, and only that call's schemaVersion counts; later
        // calls return the same writer whatever version they pass. It lives until the test ends,
        // so a source opened meanwhile reads the file beside it.
        if (!mWriter) mWriter = std::make_unique<ShotwellTest::LibraryWriter>(file(), schemaVersion);
        return *mWriter;
    }
    void sample() { ShotwellTest::fillSampleLibrary(library(), pictures()); }

    // For selections that should succeed. A failure is recorded with the library's message but
    // does not end the test, and the result is null, so callers must assert on it before use.
    // Tests that expect an error call ShotwellLibrarySource::open themselves.
    std::unique_ptr<ShotwellLibrarySource> open(const Selection& selection = {}) {
        auto source = ShotwellLibrarySource::open(file(), selection);
        if (!source) ADD_FAILURE() << source.error().message;
        return source ? std::move(source.value()) : nullptr;
    }

    // Declared before the writer, so it is destroyed after it: members go in reverse order, and
    // the writer must be gone before its folder is removed.
    TestSupport::TemporaryDirectory mFolder;
    std::unique_ptr<ShotwellTest::LibraryWriter> mWriter;
    // Event days are local days; the tests read them in a zone east of UTC.
    TestSupport::ScopedEnvironment mZone{"TZ", std::string("Europe/Berlin")};
};

TEST_F(LibrarySource, AnswersEveryFieldOfEveryPhoto) {
    sample();
    auto source = open();
    ASSERT_TRUE(source);
    const auto at = [&](const char* name) { return (pictures() / name).string(); };
    using Strings = std::vector<std::string>;
    // The order is part of the expectation: photos follow their events by first exposure, then
    // comes the event without a day, then the photos that belong to no event. So undated.png
    // (2020) and rejected.tif (2019) stand after later.jpg (2025). Stored orientations 6, 3 and 8
    // become 90, 180 and 270 degrees, and a photo without a title takes its file name without the
    // extension. In the keywords "Zürich" precedes "legacy" because capitals sort first by byte.
    const Answers expected[] = {
        {at("lake.CR2"), "lake", "", Strings{"Zürich", "legacy", "sunset"}, utc(2023, 8, 14, 4, 12, 30), std::nullopt,
         std::nullopt, 640, 480, 5, 270, "cr2"},
        {at("midnight.heic"), "midnight", "", Strings{"sunset"}, utc(2024, 4, 30, 22, 30, 0), std::nullopt,
         std::nullopt, 640, 480, 0, 0, "heic"},
        // Every level of its hierarchical tags, each name once, in byte order; the comment without its charset.
        {at("paris.jpg"), "Paris", "Frühling in Paris", Strings{"Anna", "Europe", "France", "Urlaub", "people", "places"},
         utc(2024, 5, 1, 7, 0, 0), utc(2024, 5, 2, 10, 0, 0), utc(2024, 6, 1, 12, 0, 0), 4000, 3000, 4, 90, "jpg"},
        // No import id: the import is the row's making.
        {at("zurich.jpg"), "zurich", "", Strings{"Europe", "Zürich", "places", "teams"}, utc(2024, 5, 1, 16, 0, 0),
         utc(2024, 5, 1, 16, 0, 1), utc(2024, 6, 1, 12, 0, 6), 640, 480, 0, 0, "jpg"},
        {at("later.jpg"), "later", "", Strings{}, utc(2025, 5, 1, 8, 0, 0), std::nullopt, std::nullopt, 640, 480, 2, 0,
         "jpg"},
        // No exposure time: the file's modification time, as for a folder.
        {at("undated.png"), "undated", "", Strings{}, utc(2020, 1, 1, 0, 0, 0), utc(2020, 1, 1, 0, 0, 0), std::nullopt,
         640, 480, 0, 0, "png"},
        {at("rejected.tif"), "rejected", "", Strings{"family"}, utc(2019, 11, 2, 14, 40, 0), std::nullopt,
         std::nullopt, 640, 480, -1, 180, "tiff"},
        {at("nothing.bmp"), "nothing", "", Strings{}, std::nullopt, std::nullopt, std::nullopt, 0, 0, 0, 0, "bmp"},
    };
    // Stops here when the count is wrong: the loop pairs answers with expectations by index, so
    // one photo too many or too few would make the later comparisons meaningless. Neither gone.jpg
    // nor clip.mp4 may be among the eight.
    ASSERT_EQ(source->imageCount(), static_cast<std::int32_t>(std::size(expected)));
    for (std::uint32_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].path);
        const Answers answers = answersAt(*source, i);
        EXPECT_EQ(answers.path, expected[i].path);
        EXPECT_EQ(answers.title, expected[i].title);
        EXPECT_EQ(answers.comments, expected[i].comments);
        EXPECT_EQ(answers.keywords, expected[i].keywords);
        EXPECT_EQ(answers.created, expected[i].created);
        EXPECT_EQ(answers.modified, expected[i].modified);
        EXPECT_EQ(answers.imported, expected[i].imported);
        EXPECT_EQ(answers.width, expected[i].width);
        EXPECT_EQ(answers.height, expected[i].height);
        EXPECT_EQ(answers.rating, expected[i].rating);
        EXPECT_EQ(answers.rotation, expected[i].rotation);
        EXPECT_EQ(answers.extension, expected[i].extension);
    }
    // One past the last photo answers with no path, so an index out of range is an ordinary empty
    // answer.
    EXPECT_FALSE(source->imagePathAtIndex(static_cast<std::uint32_t>(std::size(expected))));
}

TEST_F(LibrarySource, RecordedOnlyAnswersNeitherTheFileNameAsTitleNorTheFileTimeAsDate) {
    sample();
    auto source = open();
    ASSERT_TRUE(source);
    // The answers with their fallbacks have to be collected first, because setAnswers changes this
    // same source and the second pass is compared with the first.
    std::vector<Answers> filled;
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(source->imageCount()); ++i)
        filled.push_back(answersAt(*source, i));
    source->setAnswers({.recordedOnly = true});
    // Without this check an empty source would skip the loop and the test would pass having
    // compared nothing.
    ASSERT_EQ(filled.size(), 8u);
    for (std::uint32_t i = 0; i < filled.size(); ++i) {
        SCOPED_TRACE(filled[i].path);
        const Answers recorded = answersAt(*source, i);
        // Paris is the only title the sample stores; the other seven are made from file names and
        // must turn into an empty text, not an absent one.
        const bool titled = filled[i].title == "Paris";
        // Only undated.png borrowed its date from the file's time. nothing.bmp has no exposure
        // either, but its filled date is already nullopt, so comparing it with itself is right.
        const bool exposed = !filled[i].path.ends_with("undated.png");
        EXPECT_EQ(recorded.title, titled ? filled[i].title : "");
        EXPECT_EQ(recorded.created, exposed ? filled[i].created : std::nullopt);
        EXPECT_EQ(recorded.modified, filled[i].modified) << "the file's time as the library records it";
        EXPECT_EQ(recorded.keywords, filled[i].keywords);
        EXPECT_EQ(recorded.rating, filled[i].rating);
    }
}

TEST_F(LibrarySource, SelectsEventsTagsAndRatings) {
    sample();
    struct Case {
        const char* what;
        Selection selection;
        std::vector<std::string> names;
    };
    // Names within one list add up, while events, tags and rating narrow each other. In the last
    // case "Mai-Ausflug" gives paris, zurich and later, "places" leaves paris and zurich, and a
    // minimum of 4 leaves paris, rated exactly 4. Results keep the library's order, not that of
    // the selection: "Event 7" is named first in the two-event case, yet lake.CR2 comes first.
    const Case cases[] = {
        {"whole library, rejected photos too",
         {},
         {"lake.CR2", "midnight.heic", "paris.jpg", "zurich.jpg", "later.jpg", "undated.png", "rejected.tif", "nothing.bmp"}},
        {"minimum rating 0 leaves the rejected out",
         select({}, {}, 0),
         {"lake.CR2", "midnight.heic", "paris.jpg", "zurich.jpg", "later.jpg", "undated.png", "nothing.bmp"}},
        {"minimum rating", select({}, {}, 4), {"lake.CR2", "paris.jpg"}},
        {"every event of a name", select({"Mai-Ausflug"}), {"paris.jpg", "zurich.jpg", "later.jpg"}},
        {"an unnamed event by its local first day", select({"2024-05-01"}), {"midnight.heic"}},
        {"an event without a day", select({"Event 7"}), {"undated.png"}},
        {"slashes ignored", select({"/2023-08-14/"}), {"lake.CR2"}},
        {"two events", select({"Event 7", "2023-08-14"}), {"lake.CR2", "undated.png"}},
        {"tag by path", select({}, {"places/Europe"}), {"paris.jpg", "zurich.jpg"}},
        {"tag by stored name", select({}, {"/places/Europe/France"}), {"paris.jpg"}},
        {"tag by its only name", select({}, {"France"}), {"paris.jpg"}},
        {"a tag at the top by its anchored path", select({}, {"/Zürich"}), {"lake.CR2"}},
        {"a level lists the photos below it", select({}, {"people"}, -1, false), {"paris.jpg"}},
        {"tag and its sub-tags", select({}, {"teams"}), {"zurich.jpg"}},
        {"a flat and a hierarchical tag of one name", select({}, {"sunset"}), {"lake.CR2", "midnight.heic"}},
        {"videos and the trash are not photos", select({}, {"Urlaub"}), {"paris.jpg"}},
        {"a decimal id in a list", select({}, {"legacy"}), {"lake.CR2"}},
        {"a tag without photos", select({}, {"empty"}), {}},
        {"all together", select({"Mai-Ausflug"}, {"places"}, 4), {"paris.jpg"}},
    };
    // The same photos whether the source is opened on its own or through the host's library interface.
    auto library = Library::open(file());
    ASSERT_TRUE(library) << library.error().message;
    // Held by its base type so that openPhotos below is called through the host's interface. One
    // open library serves all the cases, so an earlier selection must leave no trace in a later
    // one.
    ImageSource::PhotoLibrary& anyLibrary = *library.value();
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        // This route opens the file anew for each case, unlike the shared library used below.
        auto source = open(test.selection);
        ASSERT_TRUE(source);
        EXPECT_EQ(namesOf(*source), test.names);
        auto photos = anyLibrary.openPhotos(test.selection);
        ASSERT_TRUE(photos) << photos.error().message;
        EXPECT_EQ(namesOf(*photos.value()), test.names);
    }
}

TEST_F(LibrarySource, SelectionNamingWhatIsNotThereOrIsAmbiguousIsAnError) {
    sample();
    struct Case {
        Selection selection;
        LibraryError::Kind kind;
        std::string says;
    };
    // One unknown name spoils the whole selection, even beside a valid one such as "Mai-Ausflug".
    // Tag names must match in full, so "places/Europ" does not find "places/Europe". An ambiguous
    // name has the same kind as an unknown one, NoSuchTag, and only the message tells them apart
    // by listing paths that can be used instead.
    const Case cases[] = {
        {select({"Mai-Ausflug", "Nowhere"}), LibraryError::Kind::NoSuchAlbum, "no event \"Nowhere\""},
        {select({"Event 4"}), LibraryError::Kind::NoSuchAlbum, "no event \"Event 4\""},  // only the trash
        {select({}, {"Nobody"}), LibraryError::Kind::NoSuchTag, "no tag \"Nobody\""},
        {select({}, {"places/Europ"}), LibraryError::Kind::NoSuchTag, "no tag \"places/Europ\""},
        {select({}, {"Europe"}), LibraryError::Kind::NoSuchTag,
         "\"Europe\" names several tags: \"places/Europe\", \"teams/Europe\""},
        // A tag at the top and another's last level: the name is refused, the choices spelled to name each alone.
        {select({}, {"Zürich"}), LibraryError::Kind::NoSuchTag,
         "\"Zürich\" names several tags: \"/Zürich\", \"places/Europe/Zürich\""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.says);
        // Called directly, because the fixture's open() would record the expected error as a test
        // failure.
        auto source = ShotwellLibrarySource::open(file(), test.selection);
        ASSERT_FALSE(source);
        EXPECT_EQ(source.error().kind, test.kind);
        // The message has to begin with the library's path, so that a user with several libraries
        // can tell which one refused the selection.
        EXPECT_TRUE(source.error().message.starts_with(file().string() + ": ")) << source.error().message;
        EXPECT_NE(source.error().message.find(test.says), std::string::npos) << source.error().message;
    }
}

TEST_F(LibrarySource, ListsTheEventsShotwellShowsAndEveryTag) {
    sample();
    auto library = Library::open(file());
    ASSERT_TRUE(library) << library.error().message;
    EXPECT_EQ(library.value()->schemaVersion(), 20);
    auto albums = library.value()->albums();
    ASSERT_TRUE(albums);
    std::vector<std::string> events;
    for (const auto& album : albums.value()) {
        // Path and count are joined into one text, so a single comparison covers names, numbers
        // and order. Two events of one name stay two entries: "Mai-Ausflug=2" and "Mai-Ausflug=1".
        events.push_back(album.path + "=" + std::to_string(album.photos));
        EXPECT_EQ(album.folder, "");
        EXPECT_EQ(album.collection, "");
    }
    // By first exposure, the video's too; the event of the trash alone is not shown.
    EXPECT_EQ(events, (std::vector<std::string>{"2022-12-24=0", "2023-08-14=1", "2024-05-01=1", "Mai-Ausflug=2",
                                                "Mai-Ausflug=1", "Event 7=1"}));

    auto tags = library.value()->tags();
    ASSERT_TRUE(tags);
    std::vector<std::string> listed;
    // Joins the path, the last name and the photo count, as in "places/Europe|Europe=2", so that
    // all three are checked together with the order.
    for (const auto& tag : tags.value()) listed.push_back(tag.path + "|" + tag.name + "=" + std::to_string(tag.photos));
    // Sorting ignores the leading slash, which puts "/Zürich" between "Urlaub" and "empty". That
    // slash is kept because the bare name would also fit "places/Europe/Zürich", whereas "sunset"
    // and "/sunset" are one tag and their photos add up to 2. "Urlaub" counts 1, since neither the
    // trashed photo nor the video is a photo to list.
    EXPECT_EQ(listed, (std::vector<std::string>{
                          "Urlaub|Urlaub=1", "/Zürich|Zürich=1", "empty|empty=0", "family|family=1", "legacy|legacy=1",
                          "people|people=1", "people/Anna|Anna=1", "places|places=2", "places/Europe|Europe=2",
                          "places/Europe/France|France=1", "places/Europe/Zürich|Zürich=1", "sunset|sunset=2",
                          "teams|teams=1", "teams/Europe|Europe=1"}));
}

TEST_F(LibrarySource, AcceptsTheSchemaVersionsWhoseTablesItKnowsAndRefusesOthers) {
    struct Case {
        int version;
        bool opens;
        std::string says;
    };
    // Both ends of the known range are tried together with their neighbours: 17 and 24 open, 16
    // and 25 do not. When a new version becomes known, these rows and the "17 to 24" text below
    // change together.
    const Case cases[] = {
        {17, true, ""},
        {20, true, ""},
        {21, true, ""},
        {24, true, ""},
        {16, false, "Shotwell schema version 16 is older than this reader knows"},
        {1, false, "schema version 1 is older"},
        {25, false, "Shotwell schema version 25 is newer than this reader knows"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.version);
        { ShotwellTest::LibraryWriter writer(file(), test.version); }
        auto opened = Library::open(file());
        // The conditional reads the error only when there is one, because an unexpected success
        // has no message to print.
        ASSERT_EQ(static_cast<bool>(opened), test.opens) << (opened ? "" : opened.error().message);
        if (opened) {
            EXPECT_EQ(opened.value()->schemaVersion(), test.version);
            // The checks below read the error, which an opened library does not have.
            continue;
        }
        EXPECT_EQ(opened.error().kind, LibraryError::Kind::UnsupportedSchema);
        EXPECT_NE(opened.error().message.find(test.says), std::string::npos) << opened.error().message;
        EXPECT_NE(opened.error().message.find("(known: 17 to 24)"), std::string::npos) << opened.error().message;
    }
}

TEST_F(LibrarySource, AnUnsetExposureTimeIsZeroUpToVersion23AndNullFrom24) {
    struct Case {
        int version;
        ShotwellTest::Stored exposure;
        std::optional<Foundation::Date> created;
        std::string event;
    };
    const auto modified = utc(2020, 6, 1, 12, 0, 0);
    // Zero means unset in versions 20 and 23, so the date falls back to the file's time and the
    // event, left without a day, is "Event 1". In version 24 zero is a real instant, the epoch,
    // which also gives the event a day: 01:00 on 1970-01-01 in Berlin. Null is unset in both 20
    // and 24.
    const Case cases[] = {
        {20, std::int64_t{0}, modified, "Event 1"},
        {23, std::int64_t{0}, modified, "Event 1"},
        {20, ShotwellTest::Stored{}, modified, "Event 1"},
        {24, std::int64_t{0}, utc(1970, 1, 1, 0, 0, 0), "1970-01-01"},
        {24, ShotwellTest::Stored{}, modified, "Event 1"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.version);
        {
            // The inner block ends the writer before the library is opened. Each round uses the
            // same path, and the single album expected below holds only if every writer starts the
            // library afresh.
            ShotwellTest::LibraryWriter writer(file(), test.version);
            ShotwellTest::PhotoSpec spec;
            spec.filename = (pictures() / "a.jpg").string();
            spec.eventId = writer.addEvent();
            spec.exposureTime = test.exposure;
            spec.timestamp = ShotwellTest::unixSeconds(2020, 6, 1, 12, 0, 0);
            writer.addPhoto(spec);
        }
        auto library = Library::open(file());
        ASSERT_TRUE(library) << library.error().message;
        // Opens the source on a library that is already open instead of on a file. The library is
        // declared first and so outlives the source, which keeps this valid whether or not the
        // source refers back to it.
        auto source = ShotwellLibrarySource::open(*library.value());
        ASSERT_TRUE(source) << source.error().message;
        EXPECT_EQ(instantOf(source.value()->imageDateAtIndex(0)), test.created);
        auto albums = library.value()->albums();
        ASSERT_TRUE(albums);
        ASSERT_EQ(albums.value().size(), 1u);
        EXPECT_EQ(albums.value()[0].path, test.event);
    }
}

TEST_F(LibrarySource, ALibraryWithoutAVersionOrItsTablesIsNotAShotwellLibrary) {
    struct Case {
        std::string change, says;
    };
    // Each change breaks exactly one thing in an otherwise complete library, so the reason in the
    // message can be matched to it. A version row that is gone and one that holds null must give
    // the same reason.
    const Case cases[] = {
        {"DELETE FROM VersionTable", "its VersionTable holds no schema version"},
        {"UPDATE VersionTable SET schema_version = NULL", "its VersionTable holds no schema version"},
        {"DROP TABLE PhotoTable", "no PhotoTable"},
        {"DROP TABLE TagTable", "no TagTable"},
        {"DROP TABLE VersionTable", "no VersionTable"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.change);
        {
            // The library is made whole first and then damaged by the statement, and the writer is
            // gone before the file is opened.
            ShotwellTest::LibraryWriter writer(file());
            writer.execute(test.change);
        }
        auto opened = Library::open(file());
        ASSERT_FALSE(opened);
        // A different kind from UnsupportedSchema: here no usable version or table was found,
        // while that one stands for a version that was read and refused.
        EXPECT_EQ(opened.error().kind, LibraryError::Kind::NotALibrary);
        EXPECT_NE(opened.error().message.find("not a Shotwell library (" + test.says + ")"), std::string::npos)
            << opened.error().message;
    }
}

TEST_F(LibrarySource, ALibraryWithoutAVideoTableHoldsItsPhotos) {
    {
        // The last argument leaves the video table out. Videos can give an event its day, as
        // clip.mp4 does in the sample, so choosing an event must also work when there is no such
        // table to ask.
        ShotwellTest::LibraryWriter writer(file(), ShotwellTest::kShotwell030SchemaVersion, false);
        ShotwellTest::PhotoSpec spec;
        spec.filename = (pictures() / "a.jpg").string();
        spec.eventId = writer.addEvent(std::string("Only"));
        writer.addPhoto(spec);
    }
    auto source = open(select({"Only"}));
    ASSERT_TRUE(source);
    EXPECT_EQ(namesOf(*source), std::vector<std::string>{"a.jpg"});
}

TEST_F(LibrarySource, ReadsLongTextsAndNamesWhole) {
    std::string comment;
    // Builds about 74,000 bytes from numbered pieces, so text that is cut short, repeated or
    // joined wrongly cannot equal the original. The dash takes several bytes in UTF-8, so a cut
    // inside a character would show as well.
    for (int i = 0; i < 5000; ++i) comment += "Zeile " + std::to_string(i) + " – ";
    // A folder name of 300 characters is longer than common file systems allow, so this path could
    // not exist on disk. It works because the path is handled as stored text.
    const auto path = (pictures() / std::string(300, 'a') / (std::string(200, 'n') + ".jpg")).string();
    ShotwellTest::PhotoSpec spec;
    spec.filename = path;
    spec.comment = comment;
    library().addPhoto(spec);
    auto source = open();
    ASSERT_TRUE(source);
    ASSERT_EQ(source->imageCount(), 1);
    EXPECT_EQ(source->imageCommentsAtIndex(0), comment);
    EXPECT_EQ(source->imagePathAtIndex(0), path);
}

TEST_F(LibrarySource, TextsXmlCannotCarryBecomeReplacementCharacters) {
    ShotwellTest::PhotoSpec spec;
    spec.filename = (pictures() / "a.jpg").string();
    // Byte 1 is a control character that XML 1.0 does not allow, even though it is valid UTF-8.
    spec.title = std::string("Pic\x01t");
    // A lone E9 is é in Latin-1 but not valid UTF-8, where it would have to start a three-byte
    // character. It is expected to become one replacement character, not to be converted to é.
    spec.comment = std::string("caf\xE9");
    const auto photo = library().addPhoto(spec);
    library().addTag("/Gr\x02n", ShotwellTest::LibraryWriter::photoIdList({photo}));
    // Differs from the tag above only in the control byte, 3 instead of 2. Both turn into the same
    // text, so the keyword must be reported once: duplicates have to be dropped after the
    // replacement, not before.
    library().addTag("/Gr\x03n", ShotwellTest::LibraryWriter::photoIdList({photo}));
    auto source = open();
    ASSERT_TRUE(source);
    ASSERT_EQ(source->imageCount(), 1);
    EXPECT_EQ(source->imageTitleAtIndex(0), "Pic\uFFFDt");
    EXPECT_EQ(source->imageCommentsAtIndex(0), "caf\uFFFD");
    EXPECT_EQ(source->imageKeywordsAtIndex(0), std::vector<std::string>{"Gr\uFFFDn"}) << "the two tags read alike";
}

TEST_F(LibrarySource, NamesEndingInASlashAreListedAndChosenAsStored) {
    ShotwellTest::PhotoSpec spec;
    spec.filename = (pictures() / "a.jpg").string();
    // The event keeps its outer slashes in the listing, while the tag "/places/" is listed without
    // them.
    spec.eventId = library().addEvent(std::string("/Trip/"));
    const auto photo = library().addPhoto(spec);
    ShotwellTest::PhotoSpec nameless;
    nameless.filename = "";
    library().addPhoto(nameless);
    library().addTag("/places/", ShotwellTest::LibraryWriter::photoIdList({photo}));

    auto whole = open();
    ASSERT_TRUE(whole);
    EXPECT_EQ(namesOf(*whole), std::vector<std::string>{"a.jpg"}) << "a photo without a file name is none";
    EXPECT_EQ(whole->imageKeywordsAtIndex(0), std::vector<std::string>{}) << "an empty last level is no keyword";
    auto library = Library::open(file());
    ASSERT_TRUE(library) << library.error().message;
    const auto albums = library.value()->albums();
    ASSERT_TRUE(albums);
    ASSERT_EQ(albums->size(), 1u);
    EXPECT_EQ(albums->front().path, "/Trip/");
    const auto tags = library.value()->tags();
    ASSERT_TRUE(tags);
    ASSERT_EQ(tags->size(), 1u);
    // A tag's path is listed as every library lists one, without the slashes at its ends.
    EXPECT_EQ(tags->front().path, "places");
    // The last selection feeds the listed tag path back in, so what a listing shows can also be
    // chosen. The two before it use the event's stored name and the tag with its closing slash,
    // and all three must lead to the same photo.
    for (const auto& selection : {select({"/Trip/"}), select({}, {"places/"}), select({}, {tags->front().path})}) {
        auto chosen = library.value()->openPhotos(selection);
        ASSERT_TRUE(chosen) << chosen.error().message;
        EXPECT_EQ(namesOf(*chosen.value()), std::vector<std::string>{"a.jpg"});
    }
}

}  // namespace
