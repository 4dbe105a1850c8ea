// gleanery on Shotwell and darktable libraries made here from each application's own schema: exports
// in every format read back by the independent readers, the selection options, the listings, the
// usual places and the refusals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>

#include "DarktableLibrary/tests/support/LibraryWriter.h"
#include "LibraryCliSupport.h"
#include "ShotwellLibrary/tests/support/LibraryWriter.h"
#include "TestSupport/Files.h"
#include "TestSupport/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using LibraryCli::column;
using LibraryCli::Outcome;
using nlohmann::json;

// The zone the libraries' local times are read in, east of UTC so that a day and an offset show.
constexpr const char* kZone = "TZ=Europe/Berlin";
// The usual places follow HOME alone.
constexpr const char* kNoXdg = "XDG_DATA_HOME= XDG_CONFIG_HOME=";

// Takes the date and time as UTC and counts seconds since 1970: 2024-05-03 08:00 gives 1714723200,
// which an export in the Berlin zone shows as 10:00+02:00. The parameter year hides the chrono
// type, hence the qualified name below.
std::int64_t unixSeconds(int year, unsigned month, unsigned day, int hour, int minute) {
    using namespace std::chrono;
    const sys_seconds at = sys_days{std::chrono::year{year} / month / day} + hours{hour} + minutes{minute};
    return at.time_since_epoch().count();
}

// One photo as an export of every field shows it, by its JSON keys.
using Photo = json;

// What a library test knows of its library.
struct TestLibrary {
    std::string option;  // --shotwell, --darktable
    fs::path path;
    // Compared by position with what gleanery exports, so an entry in the wrong place fails even
    // if its values are right.
    std::vector<Photo> photos;  // in the library's order, every field
    // Compared whole with the standard output, line ends included.
    std::string albums, tags;   // the listings
};

// A Shotwell library: a named event, an unnamed one, a photo without an event; hierarchical tags, of
// which Shotwell lists every level, and a rejected photo.
TestLibrary shotwellLibrary(const fs::path& file, const fs::path& pictures) {
    {
        // The inner block ends the writer's life before the expectations are returned, so no
        // writer is open when gleanery reads the file.
        ShotwellTest::LibraryWriter library(file);
        const auto trip = library.addEvent("Trip");
        const auto unnamed = library.addEvent();
        // These are full paths, but no picture is created at them; the expected values come from
        // the library's records alone.
        const auto at = [&](const char* name) { return (pictures / name).string(); };

        ShotwellTest::PhotoSpec paris;
        paris.filename = at("paris.jpg");
        paris.eventId = trip;
        paris.title = std::string("Paris «soir»");
        paris.comment = std::string("Spring, \"quoted\" <&>");
        paris.rating = std::int64_t{4};
        // Stored as instants, so the export shifts them by two hours in summer: taken 08:00
        // becomes 10:00+02:00, the file's 09:30 becomes 11:30 and the import's 12:00 becomes
        // 14:00.
        paris.exposureTime = unixSeconds(2024, 5, 3, 8, 0);
        paris.timestamp = unixSeconds(2024, 5, 4, 9, 30);
        paris.importId = unixSeconds(2024, 6, 1, 12, 0);
        // The expected rotation for this value is 90 here, while the same 6 in the darktable
        // library is expected as 270.
        paris.orientation = std::int64_t{6};
        paris.width = std::int64_t{4000};
        paris.height = std::int64_t{3000};
        const auto parisId = library.addPhoto(paris);

        ShotwellTest::PhotoSpec rejected;
        rejected.filename = at("rejected.jpg");
        rejected.eventId = trip;
        // The rating -1 is what marks the photo as rejected, and the export passes it on
        // unchanged.
        rejected.rating = std::int64_t{-1};
        rejected.exposureTime = unixSeconds(2024, 5, 4, 8, 0);
        const auto rejectedId = library.addPhoto(rejected);

        // Added third but expected first, so the test can tell the library's order from the order
        // of insertion. The size is left at the spec's defaults, which the expectations give as
        // 640 by 480.
        ShotwellTest::PhotoSpec beach;
        beach.filename = at("beach.png");
        beach.fileFormat = std::int64_t{2};
        beach.eventId = unnamed;
        beach.title = std::string("Beach");
        beach.rating = std::int64_t{2};
        // This day also names the unnamed event, which the listing shows as 2024-05-01.
        beach.exposureTime = unixSeconds(2024, 5, 1, 10, 0);
        library.addPhoto(beach);

        // With no event it counts in neither line of the album listing, and with no title it is
        // expected under its file name without the extension.
        ShotwellTest::PhotoSpec untimed;
        untimed.filename = at("untimed.jpg");
        // A winter date, so midnight UTC becomes 01:00+01:00 and not +02:00 as for the photos of
        // May and June.
        untimed.timestamp = unixSeconds(2020, 1, 1, 0, 0);
        library.addPhoto(untimed);

        using W = ShotwellTest::LibraryWriter;
        // The photo is attached to all three levels, so each is listed with a count of 1 and its
        // keywords are the bare level names, "Europe France places". The leading slash does not
        // appear in the listing.
        library.addTag("/places", W::photoIdList({parisId}));
        library.addTag("/places/Europe", W::photoIdList({parisId}));
        library.addTag("/places/Europe/France", W::photoIdList({parisId}));
        // A flat tag, stored without a slash.
        library.addTag("family", W::photoIdList({rejectedId}));
    }
    // Adds the path to the eleven values given, which makes the twelve fields that the tests
    // count.
    const auto photo = [&](const char* name, json values) {
        values["PathKey"] = (pictures / name).string();
        return values;
    };
    // The braces fill TestLibrary in the order of its members: option, path, photos, albums, tags.
    return {
        "--shotwell",
        file,
        {
            photo("beach.png", {{"TitleKey", "Beach"}, {"CommentsKey", ""}, {"KeywordsKey", ""}, {"RatingKey", 2},
                                {"CreatedDateKey", "2024-05-01T12:00:00+02:00"}, {"ModifiedDateKey", ""},
                                {"ArchivedDateKey", ""}, {"WidthKey", 640}, {"HeightKey", 480}, {"RotationKey", 0},
                                {"FormatKey", "png"}}),
            photo("paris.jpg", {{"TitleKey", "Paris «soir»"}, {"CommentsKey", "Spring, \"quoted\" <&>"},
                                {"KeywordsKey", "Europe France places"}, {"RatingKey", 4},
                                {"CreatedDateKey", "2024-05-03T10:00:00+02:00"},
                                {"ModifiedDateKey", "2024-05-04T11:30:00+02:00"},
                                {"ArchivedDateKey", "2024-06-01T14:00:00+02:00"}, {"WidthKey", 4000},
                                {"HeightKey", 3000}, {"RotationKey", 90}, {"FormatKey", "jpg"}}),
            photo("rejected.jpg", {{"TitleKey", "rejected"}, {"CommentsKey", ""}, {"KeywordsKey", "family"},
                                   {"RatingKey", -1}, {"CreatedDateKey", "2024-05-04T10:00:00+02:00"},
                                   {"ModifiedDateKey", ""}, {"ArchivedDateKey", ""}, {"WidthKey", 640},
                                   {"HeightKey", 480}, {"RotationKey", 0}, {"FormatKey", "jpg"}}),
            // No exposure time: the file's time as Shotwell recorded it, unless --recorded-only.
            photo("untimed.jpg", {{"TitleKey", "untimed"}, {"CommentsKey", ""}, {"KeywordsKey", ""}, {"RatingKey", 0},
                                  {"CreatedDateKey", "2020-01-01T01:00:00+01:00"},
                                  {"ModifiedDateKey", "2020-01-01T01:00:00+01:00"}, {"ArchivedDateKey", ""},
                                  {"WidthKey", 640}, {"HeightKey", 480}, {"RotationKey", 0}, {"FormatKey", "jpg"}}),
        },
        "1  2024-05-01\n2  Trip\n",
        "1  family\n1  places\n1  places/Europe\n1  places/Europe/France\n",
    };
}

// A darktable library: film rolls in folders below one another, a duplicate with values of its own,
// darktable's internal tags, a rejected photo and one with nothing but its file.
TestLibrary darktableLibrary(const fs::path& folder, const fs::path& pictures) {
    // The metadata keys under which the builder stores what the export shows as title and
    // comments.
    constexpr std::int64_t kTitle = 2, kDescription = 3;
    // Equal to 1056. The stars are added in the low bits, so kLdr | 4 is 1060 and is expected as a
    // rating of 4.
    constexpr std::int64_t kLdr = 1024 | 32;  // the flags beside the stars of a common photo
    const std::string year = (pictures / "2024").string(), holiday = (pictures / "2024/Holiday").string(),
                      old = (pictures / "Old").string();
    {
        DarktableTest::LibraryBuilder library(folder);
        // The rolls are listed in this order with their own photos: 2 in 2024, 2 in 2024/Holiday
        // and 1 in Old.
        const auto yearRoll = library.addFilmRoll(year);
        const auto holidayRoll = library.addFilmRoll(holiday);
        const auto oldRoll = library.addFilmRoll(old);
        // Only the full path is added. "Places" and "Places|Europe" exist merely as its upper
        // levels, which is why both are listed with 0, unlike the Shotwell tags.
        const auto france = library.addTag("Places|Europe|France");
        const auto family = library.addTag("family");
        // Put on both versions of paris.jpg, yet expected in neither the keywords nor the tag
        // listing; the first version's keywords stay empty.
        const auto jpg = library.addTag("darktable|format|jpg");

        DarktableTest::ImageSpec paris;
        paris.filmRoll = yearRoll;
        paris.filename = "paris.jpg";
        paris.flags = kLdr | 4;
        // A wall-clock time: 10:00 here is expected as 10:00+02:00, without a shift.
        paris.datetimeTaken = DarktableTest::darktableTime(2024, 5, 3, 10, 0, 0);
        paris.orientation = std::int64_t{6};
        paris.width = std::int64_t{4000};
        paris.height = std::int64_t{3000};
        // An instant, so 14:00 here is expected as 16:00+02:00. The two times use the same helper
        // but are read differently.
        paris.importTimestamp = DarktableTest::darktableTime(2024, 6, 1, 14, 0, 0);
        // darktable keeps no file time: Modified is the file's own, here 2024-06-02 09:00 UTC.
        fs::create_directories(year);
        // The content does not matter, but the file must exist before its time is set, and writing
        // it later would replace that time.
        TestSupport::writeFile(fs::path(year) / "paris.jpg", "");
        // utimensat takes the access time first and the modification time second; the second is
        // expected as 11:00+02:00.
        const timespec modified[2] = {{1717318800, 0}, {1717318800, 0}};
        // An EXPECT, because the ASSERT macros return without a value and cannot stand in a
        // function that returns a library.
        EXPECT_EQ(::utimensat(AT_FDCWD, (fs::path(year) / "paris.jpg").c_str(), modified, 0), 0);
        const auto parisId = library.addImage(paris);
        library.setMetadata(parisId, kTitle, "Paris «soir»");
        library.setMetadata(parisId, kDescription, "Spring, \"quoted\" <&>");
        library.tagImage(parisId, jpg);

        // Copied once the spec is complete, so the roll, file name, times and size agree, and the
        // version number tells the two apart. Title, description and tags belong to an image's id
        // rather than to the spec, so they are not copied: the expected comment of the duplicate
        // is empty.
        DarktableTest::ImageSpec duplicate = paris;
        duplicate.version = 1;
        duplicate.flags = kLdr | 2;
        const auto duplicateId = library.addImage(duplicate);
        library.setMetadata(duplicateId, kTitle, "Paris, second take");
        library.tagImage(duplicateId, france);
        library.tagImage(duplicateId, jpg);

        // The flags are left at the spec's default, which the expectations show as a rating of 1.
        DarktableTest::ImageSpec beach;
        beach.filmRoll = holidayRoll;
        beach.filename = "beach.jpg";
        beach.datetimeTaken = DarktableTest::darktableTime(2024, 5, 1, 12, 0, 0);
        const auto beachId = library.addImage(beach);
        library.tagImage(beachId, france);

        DarktableTest::ImageSpec rejected;
        rejected.filmRoll = holidayRoll;
        rejected.filename = "rejected.jpg";
        // The bit 8 rejects the photo although the low bits still say 3 stars: the expected rating
        // is -1, not 3. It has no time taken either, so its date is expected empty and a date
        // filter drops it.
        rejected.flags = kLdr | 8 | 3;
        const auto rejectedId = library.addImage(rejected);
        library.tagImage(rejectedId, family);

        DarktableTest::ImageSpec bare;
        bare.filmRoll = oldRoll;
        bare.filename = "bare.png";
        // No star bits, so the rating is 0: unrated, which is not the same as rejected, and
        // --min-rating 0 keeps it.
        bare.flags = kLdr;
        library.addImage(bare);
    }
    const auto photo = [&](const std::string& path, json values) {
        values["PathKey"] = path;
        return values;
    };
    // What a photo without a size, comment, import time or file on disk is expected to show: zeros
    // for the numbers and empty text for the dates.
    const json plain = {{"CommentsKey", ""}, {"ModifiedDateKey", ""}, {"ArchivedDateKey", ""}, {"WidthKey", 0},
                        {"HeightKey", 0}, {"RotationKey", 0}};
    const auto plainPhoto = [&](const std::string& path, json values) {
        // update overwrites keys already present, so a value passed in for one of the keys of
        // plain would be lost.
        values.update(plain);
        return photo(path, std::move(values));
    };
    // Taken in local wall-clock time; imported as an instant (GLib's times since year 1, UTC).
    const json parisValues = {{"CreatedDateKey", "2024-05-03T10:00:00+02:00"},
                              {"ModifiedDateKey", "2024-06-02T11:00:00+02:00"},
                              {"ArchivedDateKey", "2024-06-01T16:00:00+02:00"},
                              {"WidthKey", 4000}, {"HeightKey", 3000}, {"RotationKey", 270}, {"FormatKey", "jpg"}};
    // Both start from the same values because the two versions share one file; the updates below
    // add what each version has of its own.
    json parisPhoto = parisValues, duplicatePhoto = parisValues;
    parisPhoto.update({{"TitleKey", "Paris «soir»"}, {"CommentsKey", "Spring, \"quoted\" <&>"}, {"KeywordsKey", ""},
                       {"RatingKey", 4}});
    // A duplicate keeps its file's path and values, and has its own title, rating and tags.
    duplicatePhoto.update({{"TitleKey", "Paris, second take"}, {"CommentsKey", ""}, {"KeywordsKey", "France"},
                           {"RatingKey", 2}});
    // The first two entries have the same path, so a path alone does not identify a photo here;
    // the title tells them apart.
    return {
        "--darktable",
        folder / "library.db",
        {
            photo(year + "/paris.jpg", parisPhoto),
            photo(year + "/paris.jpg", duplicatePhoto),
            plainPhoto(holiday + "/beach.jpg", {{"TitleKey", "beach"}, {"KeywordsKey", "France"}, {"RatingKey", 1},
                                                {"CreatedDateKey", "2024-05-01T12:00:00+02:00"}, {"FormatKey", "jpg"}}),
            plainPhoto(holiday + "/rejected.jpg", {{"TitleKey", "rejected"}, {"KeywordsKey", "family"},
                                                   {"RatingKey", -1}, {"CreatedDateKey", ""}, {"FormatKey", "jpg"}}),
            plainPhoto(old + "/bare.png", {{"TitleKey", "bare"}, {"KeywordsKey", ""}, {"RatingKey", 0},
                                           {"CreatedDateKey", ""}, {"FormatKey", "png"}}),
        },
        "2  " + year + "\n2  " + holiday + "\n1  " + old + "\n",
        // The levels above a tag are listed, each with the photos that carry that level itself.
        "0  Places\n0  Places|Europe\n2  Places|Europe|France\n1  family\n",
    };
}

// The two libraries are built once and shared, so a test must not change them: tests that need a
// library elsewhere or a broken one make a copy or build their own below mDir.
class PhotoLibrariesCliTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sRoot = new TestSupport::TemporaryDirectory();
        sShotwell = new TestLibrary(shotwellLibrary(*sRoot / "photo.db", *sRoot / "Pictures"));
        // The darktable library gets a folder of its own, as it consists of two files, library.db
        // and data.db. The Shotwell file lies directly in the root.
        fs::create_directories(*sRoot / "darktable");
        sDarktable = new TestLibrary(darktableLibrary(*sRoot / "darktable", *sRoot / "Pictures"));
    }
    static void TearDownTestSuite() {
        delete sShotwell;
        delete sDarktable;
        delete sRoot;
        sShotwell = sDarktable = nullptr;
        sRoot = nullptr;
    }
    void SetUp() override {
        // A folder by the test's name keeps the outputs and the HOME of the tests apart.
        mDir = *sRoot / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(mDir / "home");
    }
    // Built anew at each call, since the pointers are filled by SetUpTestSuite, long after static
    // initialization.
    static std::vector<const TestLibrary*> libraries() { return {sShotwell, sDarktable}; }

    Outcome run(const std::vector<std::string>& args, const std::string& prefix = "") const {
        // The zone and the emptied XDG variables go with each run, so the results depend neither
        // on the machine's zone nor on its data folders. Empty counts as unset, which leaves HOME
        // to decide.
        return LibraryCli::shell(mDir, LibraryCli::gleanery(args, mDir / "home", std::string(kZone) + " " + kNoXdg +
                                                                                     " " + prefix));
    }
    json read(const std::string& kind, const fs::path& file) const { return LibraryCli::read(mDir, kind, file); }

    // The photos of a JSON export of every field of library with these options.
    std::vector<json> exportAll(const TestLibrary& library, const std::vector<std::string>& options) const {
        // Each call writes the same file, which is parsed before the call returns, so a test may
        // call this repeatedly.
        const fs::path file = mDir / "all.json";
        std::vector<std::string> args = {"export", library.option, library.path.string(), "--all-fields", "-o",
                                         file.string()};
        args.insert(args.end(), options.begin(), options.end());
        const Outcome result = run(args);
        // An EXPECT, as the function returns a value; after a failed run the test goes on with
        // whatever can be read.
        EXPECT_EQ(result.status, 0) << result.err;
        const auto text = TestSupport::readFile(file);
        // No file gives an empty list, so the caller's size check or comparison fails instead of
        // the parser.
        if (!text) return {};
        return json::parse(*text).get<std::vector<json>>();
    }

    // The titles of the photos an export of library with these options holds, in its order.
    std::vector<std::string> exportedTitles(const TestLibrary& library, const std::vector<std::string>& options) const {
        std::vector<std::string> titles;
        // A photo without a title key shows up as "?" in the failure message instead of throwing.
        for (const json& photo : exportAll(library, options)) titles.push_back(photo.value("TitleKey", "?"));
        return titles;
    }

    static TestSupport::TemporaryDirectory* sRoot;
    static TestLibrary* sShotwell;
    static TestLibrary* sDarktable;
    fs::path mDir;
};

TestSupport::TemporaryDirectory* PhotoLibrariesCliTest::sRoot = nullptr;
TestLibrary* PhotoLibrariesCliTest::sShotwell = nullptr;
TestLibrary* PhotoLibrariesCliTest::sDarktable = nullptr;

// Joins the words into one line for SCOPED_TRACE, with a space after each, so that a failure names
// its command.
std::string trace(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += word + " ";
    return text;
}

TEST_F(PhotoLibrariesCliTest, JsonHoldsEveryFieldOfEveryPhotoInTheLibrarysOrder) {
    for (const TestLibrary* library : libraries()) {
        SCOPED_TRACE(library->option);
        const std::vector<json> exported = exportAll(*library, {});
        // An ASSERT, because the loop below indexes both lists with the same i.
        ASSERT_EQ(exported.size(), library->photos.size());
        for (std::size_t i = 0; i < exported.size(); ++i) {
            SCOPED_TRACE(library->photos[i].dump());
            // Together with the comparison of all twelve expected keys below, this count rules out
            // extra fields.
            EXPECT_EQ(exported[i].size(), 12u) << exported[i].dump();
            // Compares JSON values with their types, so a rating exported as the text "4" would
            // not equal the number 4.
            for (const auto& [key, value] : library->photos[i].items()) EXPECT_EQ(exported[i][key], value) << key;
        }
    }
}

// A date as Python shows a property list's date: its instant in UTC ("2024-05-01 10:00:00", quoted).
std::string asPlistDate(const std::string& text) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, offsetHours = 0, offsetMinutes = 0;
    char sign = '+';
    // All nine parts must be read. An empty or cut date gives fewer, and the text returned then
    // matches no real date, so the comparison fails visibly.
    if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d%c%d:%d", &year, &month, &day, &hour, &minute, &second, &sign,
                    &offsetHours, &offsetMinutes) != 9)
        return "(no date: " + text + ")";
    using namespace std::chrono;
    // The sign applies to the hours and the minutes together: -03:30 is -210 minutes, not -180 +
    // 30.
    const int offset = (sign == '-' ? -1 : 1) * (offsetHours * 60 + offsetMinutes);
    // Local time minus its offset is UTC: 12:00 at +02:00 has an offset of 120 minutes and gives
    // 10:00. The day may change too, as 01:00+01:00 on 1 January gives midnight of the same day,
    // but 00:30+01:00 would give the day before.
    const sys_seconds instant = sys_days{std::chrono::year{year} / month / day} + hours{hour} + minutes{minute} +
                                seconds{second} - minutes{offset};
    // floor rounds down for times before 1970 as well, so the remaining time of day is never
    // negative.
    const auto days = floor<std::chrono::days>(instant);
    const year_month_day date{days};
    const hh_mm_ss time{instant - days};
    // The text takes 21 characters with its quotes, plus the closing zero.
    char shown[32];
    std::snprintf(shown, sizeof shown, "\"%04d-%02u-%02u %02d:%02d:%02d\"", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return shown;
}

// Every format holds every field's value as the JSON export does, in the same order; a property
// list holds sizes and rotations as reals and dates as instants.
TEST_F(PhotoLibrariesCliTest, EachFormatHoldsEveryFieldOfEveryPhoto) {
    for (const TestLibrary* library : libraries()) {
        SCOPED_TRACE(library->option);
        // Filled in the pass for "json" and then used for the other formats, so "json" must stay
        // first in the list below. The columns of those formats are matched to these keys by
        // position.
        std::vector<std::string> keys;
        for (const std::string format : {"json", "csv", "txt", "html", "plist"}) {
            SCOPED_TRACE(format);
            const fs::path file = mDir / ("library." + format);
            const Outcome result = run({"export", library->option, library->path.string(), "--all-fields", "--format",
                                        format, "-o", file.string()});
            ASSERT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(result.out, "Exported " + std::to_string(library->photos.size()) + " photos to " + file.string() +
                                      "\n");
            // Qualified because the local variable read already hides the method of that name in
            // its own initializer.
            const json read = PhotoLibrariesCliTest::read(format, file);
            const json& rows = read["rows"];
            // As many rows as photos: no heading row is among them, which is why column starts at
            // 0 further down.
            ASSERT_EQ(rows.size(), library->photos.size());
            if (format == "json") keys = read["keys"][0].get<std::vector<std::string>>();
            // Stops here if the JSON pass gave no keys, since the loop below would otherwise check
            // nothing and pass.
            ASSERT_EQ(keys.size(), 12u);
            for (std::size_t k = 0; k < keys.size(); ++k) {
                SCOPED_TRACE(keys[k]);
                const bool date = keys[k].ends_with("DateKey");
                // The rating is a number as well but is not in this group: it stays an integer in
                // the property list.
                const bool real = keys[k] == "WidthKey" || keys[k] == "HeightKey" || keys[k] == "RotationKey";
                std::vector<std::string> expected;
                for (const json& photo : library->photos) {
                    const json& value = photo[keys[k]];
                    // An empty date has no instant to convert and is expected as empty text in the
                    // property list too.
                    if (format == "plist" && date && value != "") {
                        expected.push_back(asPlistDate(value.get<std::string>()));
                    } else if (value.is_string()) {
                        expected.push_back(value.get<std::string>());
                    } else {
                        // Numbers are compared as text: a width of 4000 is "4000.0" in a property
                        // list, after the detour through double, and "4000" elsewhere.
                        expected.push_back(format == "plist" && real ? json(value.get<double>()).dump() : value.dump());
                    }
                }
                EXPECT_EQ(column(rows, k, 0), expected);
            }
        }
    }
}

TEST_F(PhotoLibrariesCliTest, RecordedOnlyLeavesOutTheFileNameAsTitleAndTheFileTimeAsDate) {
    for (const TestLibrary* library : libraries()) {
        SCOPED_TRACE(library->option);
        const std::vector<json> recorded = exportAll(*library, {"--recorded-only"});
        ASSERT_EQ(recorded.size(), library->photos.size());
        for (std::size_t i = 0; i < recorded.size(); ++i) {
            const json& filled = library->photos[i];
            SCOPED_TRACE(filled["PathKey"]);
            // The file name without its extension, which is what a photo without a recorded title
            // is shown under.
            const std::string stem = fs::path(filled["PathKey"].get<std::string>()).stem().string();
            // A title equal to the stem was filled in and must be empty now. The comparison
            // respects case, so the recorded "Beach" of beach.png stays, while "untimed" goes.
            EXPECT_EQ(recorded[i]["TitleKey"], filled["TitleKey"] == stem ? json("") : filled["TitleKey"]);
            // Options about filled-in values must not touch the rating, including the -1 of a
            // rejected photo.
            EXPECT_EQ(recorded[i]["RatingKey"], filled["RatingKey"]);
        }
    }
    // The same through a filter that chooses the photos: the answers reach the library's own source.
    for (const TestLibrary* library : libraries()) {
        SCOPED_TRACE(library->option + " --since");
        std::vector<std::string> filled, recorded;
        // The day excludes both beach photos of 1 May and Shotwell's untimed one, whose file dates
        // from 2020. In the darktable library the rejected and the bare photo have no date at all
        // and drop out.
        for (const json& photo : exportAll(*library, {"--since", "2024-05-02"})) filled.push_back(photo["TitleKey"]);
        for (const json& photo : exportAll(*library, {"--since", "2024-05-02", "--recorded-only"}))
            recorded.push_back(photo["TitleKey"]);
        using Titles = std::vector<std::string>;
        const bool shotwell = library->option == "--shotwell";
        const Titles darktable = {"Paris «soir»", "Paris, second take"};
        EXPECT_EQ(filled, shotwell ? Titles({"Paris «soir»", "rejected"}) : darktable);
        // For Shotwell the same two photos are chosen, but the rejected one loses its filled-in
        // title. Both darktable titles are recorded, so that list does not change.
        EXPECT_EQ(recorded, shotwell ? Titles({"Paris «soir»", ""}) : darktable);
    }
    // Shotwell's photo without an exposure time has a date only from its file.
    const std::vector<json> shotwell = exportAll(*sShotwell, {"--recorded-only"});
    // An ASSERT, because fixed positions are read next: 3 is the untimed photo and 1 is Paris.
    ASSERT_EQ(shotwell.size(), 4u);
    EXPECT_EQ(shotwell[3]["CreatedDateKey"], "");
    // The file's time still appears as the modification date; the option only stops it from
    // standing in for the date taken.
    EXPECT_EQ(shotwell[3]["ModifiedDateKey"], "2020-01-01T01:00:00+01:00");
    EXPECT_EQ(shotwell[1]["CreatedDateKey"], "2024-05-03T10:00:00+02:00");
}

TEST_F(PhotoLibrariesCliTest, AlbumTagAndRatingOptionsChooseThePhotos) {
    const std::string year = (*sRoot / "Pictures/2024").string();
    struct Case {
        const TestLibrary* library;
        std::vector<std::string> options;
        // In the library's order, whatever the order of the options: asking for family before
        // Europe still gives Paris before rejected.
        std::vector<std::string> titles;
    };
    // Repeated --album or --tag options add up, while an album and a tag must both hold: Beach is
    // in 2024-05-01 but has no tag, so that case is empty. Names match without regard to case, as
    // "trip" and "places" show. A minimum of 0 drops the rejected photos, rated -1, and keeps the
    // unrated ones.
    const Case cases[] = {
        // Events are albums, an unnamed one named by its first day; rejected photos are in unless
        // --min-rating leaves them out.
        {sShotwell, {"--album", "Trip"}, {"Paris «soir»", "rejected"}},
        {sShotwell, {"--album", "2024-05-01", "--album", "trip"}, {"Beach", "Paris «soir»", "rejected"}},
        {sShotwell, {"--album", "Trip", "--no-sub-albums", "--min-rating", "0"}, {"Paris «soir»"}},
        {sShotwell, {"--min-rating", "0"}, {"Beach", "Paris «soir»", "untimed"}},
        {sShotwell, {"--min-rating", "3"}, {"Paris «soir»"}},
        // A tag by its path or its name; a tag takes the photos of those below it.
        {sShotwell, {"--tag", "places/Europe/France"}, {"Paris «soir»"}},
        {sShotwell, {"--tag", "France"}, {"Paris «soir»"}},
        {sShotwell, {"--tag", "family", "--tag", "Europe"}, {"Paris «soir»", "rejected"}},
        {sShotwell, {"--album", "2024-05-01", "--tag", "places"}, {}},
        // Film rolls are albums, named by their folder, with the rolls in folders below.
        {sDarktable, {"--album", year}, {"Paris «soir»", "Paris, second take", "beach", "rejected"}},
        {sDarktable, {"--album", year, "--no-sub-albums"}, {"Paris «soir»", "Paris, second take"}},
        {sDarktable, {"--album", year + "/Holiday", "--min-rating", "0"}, {"beach"}},
        {sDarktable, {"--min-rating", "2"}, {"Paris «soir»", "Paris, second take"}},
        {sDarktable, {"--tag", "Places|Europe|France"}, {"Paris, second take", "beach"}},
        {sDarktable, {"--tag", "places"}, {"Paris, second take", "beach"}},
        {sDarktable, {"--tag", "France", "--album", year, "--no-sub-albums"}, {"Paris, second take"}},
        {sDarktable, {"--tag", "family"}, {"rejected"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library->option + " " + trace(c.options));
        // An empty list of titles still requires a successful export, since exportAll checks the
        // exit status: choosing no photo is not an error.
        EXPECT_EQ(exportedTitles(*c.library, c.options), c.titles);
    }
}

TEST_F(PhotoLibrariesCliTest, AlbumsAndTagsAreListedWithTheirPhotoCounts) {
    for (const TestLibrary* library : libraries()) {
        SCOPED_TRACE(library->option);
        const Outcome albums = run({"albums", library->option, library->path.string()});
        EXPECT_EQ(albums.status, 0) << albums.err;
        // Photos without an event are in no line, so Shotwell's counts add up to 3 of its 4
        // photos.
        EXPECT_EQ(albums.out, library->albums);
        // Internal tags are never listed.
        const Outcome tags = run({"tags", library->option, library->path.string()});
        EXPECT_EQ(tags.status, 0) << tags.err;
        EXPECT_EQ(tags.out, library->tags);
        // The folder that holds the library names it too.
        const Outcome byFolder = run({"tags", library->option, library->path.parent_path().string()});
        EXPECT_EQ(byFolder.status, 0) << byFolder.err;
        EXPECT_EQ(byFolder.out, library->tags);
    }
}

// Without a path, each library option takes its application's usual place below HOME, whether
// another option or nothing follows it.
TEST_F(PhotoLibrariesCliTest, WithoutAPathTheUsualPlaceIsRead) {
    // Both paths lie below this test's own HOME, which starts empty, so the loop can check the
    // missing library before it puts one there.
    const struct {
        const TestLibrary* library;
        fs::path usual;
    } places[] = {
        {sShotwell, mDir / "home/.local/share/shotwell/data/photo.db"},
        {sDarktable, mDir / "home/.config/darktable/library.db"},
    };
    const fs::path file = mDir / "usual.csv";
    for (const auto& place : places) {
        SCOPED_TRACE(place.library->option);
        const std::string option = place.library->option;
        // The round for the previous library left its export here, and the checks below require
        // that no file exists.
        fs::remove(file);
        // With the option in the middle, the -o after it must not be taken for its path; at the
        // end, there is nothing to take.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"export", option, "-o", file.string()},
              std::vector<std::string>{"export", "-o", file.string(), option}}) {
            SCOPED_TRACE(trace(args));
            const Outcome missing = run(args);
            EXPECT_EQ(missing.status, 1) << missing.err;
            // Compared whole, so the message must name both the application and the exact place
            // that was tried.
            EXPECT_EQ(missing.err, "gleanery: error: no " + std::string(option == "--shotwell" ? "Shotwell" : "darktable") +
                                       " library at its usual place, " + place.usual.string() + "\n");
            EXPECT_FALSE(fs::exists(file));
        }
        const Outcome listing = run({"albums", option});
        EXPECT_EQ(listing.status, 1);
        EXPECT_NE(listing.err.find(place.usual.string()), std::string::npos) << listing.err;

        // The folders are made only now: until here the place was missing altogether, not just the
        // file in it.
        fs::create_directories(place.usual.parent_path());
        fs::copy_file(place.library->path, place.usual);
        // The darktable library is not readable without the data.db beside it, as the refusal test
        // checks, so both files are copied.
        if (option == "--darktable") fs::copy_file(place.library->path.parent_path() / "data.db",
                                                   place.usual.parent_path() / "data.db");
        // The same command positions again, now with a library in place. The third form has an
        // option with a value right behind the library option, and neither may become the path.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"export", option, "--fields", "title", "-o", file.string()},
              std::vector<std::string>{"export", "--fields", "title", "-o", file.string(), option},
              std::vector<std::string>{"export", option, "--min-rating", "4", "-o", file.string()}}) {
            SCOPED_TRACE(trace(args));
            const Outcome found = run(args);
            EXPECT_EQ(found.status, 0) << found.err;
            // The third word tells that form from the others. In both libraries one photo has at
            // least 4 stars, so the message uses the singular "1 photo".
            const bool rated = args[2] == "--min-rating";
            EXPECT_EQ(found.out, "Exported " + (rated ? std::string("1 photo") : std::to_string(place.library->photos.size()) +
                                                                                     " photos") +
                                     " to " + file.string() + "\n");
        }
        const Outcome albums = run({"albums", option});
        EXPECT_EQ(albums.status, 0) << albums.err;
        EXPECT_EQ(albums.out, place.library->albums);
    }
}

TEST_F(PhotoLibrariesCliTest, WhatIsNoSuchLibraryExitsOneWithItsMessageAndWritesNothing) {
    // Both keep the name photo.db in separate folders, so the version is what differs between
    // them.
    const fs::path tooOld = mDir / "old/photo.db", tooNew = mDir / "new/photo.db";
    fs::create_directories(tooOld.parent_path());
    fs::create_directories(tooNew.parent_path());
    { ShotwellTest::LibraryWriter(tooOld, 16); }
    { ShotwellTest::LibraryWriter(tooNew, 25); }
    const fs::path dtOld = mDir / "dt-old", dtNew = mDir / "dt-new", dtNoData = mDir / "dt-nodata";
    // The versions 34 and 38 must be refused, whereas 37 must pass, so that the last library fails
    // for its missing data.db and not for its version.
    for (const auto& [folder, version] : {std::pair{dtOld, "34"}, std::pair{dtNew, "38"}, std::pair{dtNoData, "37"}}) {
        fs::create_directories(folder);
        // The builder is a temporary that ends with this statement, so it no longer holds the
        // files when data.db is removed below.
        DarktableTest::LibraryBuilder(folder).setVersion(DarktableTest::File::Library, version);
    }
    fs::remove(dtNoData / "data.db");
    // A text file that is no database at all, unlike the cases where one application's library is
    // offered as the other's.
    TestSupport::writeFile(mDir / "notes.txt", std::string(200, 'x'));
    const std::string shotwell = sShotwell->path.string(), darktable = sDarktable->path.string();
    struct Case {
        std::vector<std::string> args;
        // Fragments that must all be in the message, in any order: mostly the path and what is
        // wrong with it, such as the version found.
        std::vector<std::string> said;
    };
    // The last two cases open a good library and fail on a name it lacks: Holiday is a darktable
    // film roll but no Shotwell event, and neither library has a tag Pets.
    const Case cases[] = {
        {{"--shotwell", tooOld.string()}, {tooOld.string(), "16"}},
        {{"--shotwell", tooNew.string()}, {tooNew.string(), "25"}},
        {{"--darktable", (dtOld / "library.db").string()}, {(dtOld / "library.db").string(), "34"}},
        {{"--darktable", (dtNew / "library.db").string()}, {(dtNew / "library.db").string(), "38"}},
        {{"--darktable", (dtNoData / "library.db").string()}, {(dtNoData / "data.db").string()}},
        {{"--shotwell", darktable}, {darktable, "not a Shotwell library"}},
        {{"--darktable", shotwell}, {shotwell, "not darktable's library.db"}},
        {{"--shotwell", (mDir / "notes.txt").string()}, {"notes.txt", "not a Shotwell library"}},
        {{"--darktable", (mDir / "none.db").string()}, {(mDir / "none.db").string()}},
        {{"--shotwell", shotwell, "--album", "Holiday"}, {shotwell, "no album \"Holiday\""}},
        {{"--darktable", darktable, "--tag", "Pets"}, {darktable, "no tag \"Pets\""}},
    };
    const fs::path file = mDir / "never.csv";
    for (const Case& c : cases) {
        SCOPED_TRACE(trace(c.args));
        // The output comes first, so the library option and its arguments can be appended as they
        // stand in the case.
        std::vector<std::string> args = {"export", "-o", file.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome result = run(args);
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_NE(result.err.find("gleanery: error: "), std::string::npos) << result.err;
        for (const std::string& text : c.said) EXPECT_NE(result.err.find(text), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        // The file is shared by all cases, so this also requires that no earlier case has left it
        // behind.
        EXPECT_FALSE(fs::exists(file));
    }
}

// These are mistakes in the command itself and exit with 2, where a library that cannot be used
// exits with 1.
TEST_F(PhotoLibrariesCliTest, OneLibraryAtATime) {
    const std::string shotwell = sShotwell->path.string(), darktable = sDarktable->path.string();
    const std::string file = (mDir / "never.csv").string();
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    // The first two cases give the options in opposite orders and expect the same message, so its
    // wording does not follow the command line. Options without a path conflict as well, before a
    // missing library at the usual place could be reported with status 1. Giving one option twice
    // is refused even for the same path.
    const Case cases[] = {
        {{"export", "-o", file, "--shotwell", shotwell, "--darktable", darktable},
         "--shotwell: one library at a time, but --darktable names another"},
        {{"export", "-o", file, "--darktable", "--shotwell"}, "--shotwell: one library at a time, but --darktable names another"},
        {{"albums", "--digikam", shotwell, "--shotwell"}, "--digikam: one library at a time, but --shotwell names another"},
        {{"tags", "--darktable", darktable, "--digikam-server", "mysql://anna@localhost/digikam"},
         "--digikam-server: one library at a time, but --darktable names another"},
        {{"export", "-o", file, "--shotwell", shotwell, "--shotwell", shotwell}, "--shotwell"},
        {{"export", "-o", file, "--shotwell", shotwell, mDir.string()}, "PATH excludes --shotwell"},
        {{"export", "-o", file, "--files-from", file, "--darktable"}, "--files-from excludes --darktable"},
        {{"tags"}, "--digikam, --digikam-server, --shotwell or --darktable is required"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(trace(c.args));
        const Outcome result = run(c.args);
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        // One case passes this very path to --files-from, where it does not exist; the conflict
        // has to be reported without that file.
        EXPECT_FALSE(fs::exists(file));
    }
}

}  // namespace
