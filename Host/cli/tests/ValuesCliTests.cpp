// What an export's values hold, from folders and from a digiKam library: only what photos record with
// --recorded-only, dates at the offsets photos record, paths that are not UTF-8 in every format, and
// where each field comes from as `gleanery fields --long` and the manual page tell it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "LibraryCliSupport.h"
#include "LibraryWriter.h"
#include "TestSupport/Command.h"
#include "TestSupport/Files.h"
#include "TestSupport/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using LibraryCli::Outcome;
using nlohmann::json;
using TestSupport::shellQuoted;

// Stands for the file's birth time, which tests cannot set: a date, or empty where the file system
// keeps none.
const std::string kBirthTime = "<birth time>";

class ValuesCliTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(mDir.path() / "home"); }

    Outcome run(const std::vector<std::string>& args, const std::string& zone = "UTC") const {
        return LibraryCli::shell(mDir.path(), LibraryCli::gleanery(args, mDir.path() / "home", "TZ=" + zone));
    }
    json read(const std::string& kind, const fs::path& file) const { return LibraryCli::read(mDir.path(), kind, file); }

    /// Makes a JPEG at path with exiv2's modify commands applied.
    static void makePhoto(const fs::path& path, const std::vector<std::string>& commands = {}) {
        ASSERT_EQ(std::system(("convert -size 16x12 xc:red " + shellQuoted(path.string())).c_str()), 0);
        if (commands.empty()) return;
        std::string modify = "exiv2";
        for (const std::string& command : commands) modify += " -M" + shellQuoted(command);
        ASSERT_EQ(std::system((modify + " " + shellQuoted(path.string())).c_str()), 0) << modify;
    }
    static void setModified(const fs::path& path, const std::string& when) {
        ASSERT_EQ(std::system(("touch -d " + when + " " + shellQuoted(path.string())).c_str()), 0);
    }

    /// The objects of a JSON export of every field, of photos or of a library (args), with or
    /// without --recorded-only.
    std::vector<json> exportAll(const std::vector<std::string>& from, bool recordedOnly) const {
        const fs::path file = mDir.path() / (recordedOnly ? "recorded.json" : "filled-in.json");
        std::vector<std::string> args = {"export", "--all-fields", "-o", file.string()};
        if (recordedOnly) args.push_back("--recorded-only");
        args.insert(args.end(), from.begin(), from.end());
        const Outcome result = run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        const auto text = TestSupport::readFile(file);
        if (!text) return {};
        return json::parse(*text).get<std::vector<json>>();
    }

    /// Compares each photo's values with its expected ones, for every field.
    static void expectPhotos(const std::vector<json>& exported, const std::vector<json>& expected) {
        ASSERT_EQ(exported.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(expected[i].value("PathKey", ""));
            ASSERT_EQ(exported[i].size(), 12u) << exported[i].dump();
            for (const auto& [key, value] : expected[i].items()) {
                SCOPED_TRACE(key);
                ASSERT_TRUE(exported[i].contains(key));
                const json& got = exported[i][key];
                if (value == kBirthTime) {
                    EXPECT_TRUE(got == "" || std::regex_match(got.get<std::string>(), std::regex(R"(\d{4}-\d\d-\d\dT.*)")))
                        << got;
                } else {
                    EXPECT_EQ(got, value);
                }
            }
        }
    }

    TestSupport::TemporaryDirectory mDir;
};

// A photo without a title, one without a date and one whose metadata cannot be read: the host's own
// answers for each by default, and with --recorded-only only what the photos record.
TEST_F(ValuesCliTest, RecordedOnlyLeavesOutWhatTheHostFillsInForFolders) {
    const fs::path photos = mDir.path() / "photos";
    fs::create_directories(photos);
    makePhoto(photos / "untitled.jpg",
              {"set Exif.Photo.DateTimeOriginal 2024:05:01 06:12:30", "set Exif.Photo.OffsetTimeOriginal +02:00"});
    makePhoto(photos / "undated.jpg", {R"(set Xmp.dc.title lang="x-default" Harbour)", "set Xmp.xmp.Rating 3"});
    TestSupport::writeFile(photos / "unreadable.jpg", std::string_view("\xFF\xD8\xFF\xE1\x00\x10" "Exif\0\0II*\0", 16));
    for (const char* name : {"untitled.jpg", "undated.jpg", "unreadable.jpg"}) setModified(photos / name, "2020-01-02T03:04:05Z");
    const std::string fileTime = "2020-01-02T03:04:05+00:00";
    const json same = {{"CommentsKey", ""}, {"KeywordsKey", ""}, {"RotationKey", 0}, {"FormatKey", "jpg"}};
    auto photo = [&](const char* name, json values) {
        values.update(same);
        values["PathKey"] = (photos / name).string();
        return values;
    };
    // Modified is the file's modification time and Archived its birth time, for files that can be read
    // and one that cannot alike.
    const std::vector<json> filledIn = {
        photo("undated.jpg", {{"TitleKey", "Harbour"}, {"CreatedDateKey", fileTime}, {"ModifiedDateKey", fileTime},
                              {"ArchivedDateKey", kBirthTime}, {"WidthKey", 16}, {"HeightKey", 12}, {"RatingKey", 3}}),
        photo("unreadable.jpg", {{"TitleKey", "unreadable"}, {"CreatedDateKey", fileTime}, {"ModifiedDateKey", fileTime},
                                 {"ArchivedDateKey", kBirthTime}, {"WidthKey", 0}, {"HeightKey", 0}, {"RatingKey", 0}}),
        photo("untitled.jpg", {{"TitleKey", "untitled"}, {"CreatedDateKey", "2024-05-01T06:12:30+02:00"},
                               {"ModifiedDateKey", fileTime}, {"ArchivedDateKey", kBirthTime}, {"WidthKey", 16},
                               {"HeightKey", 12}, {"RatingKey", 0}}),
    };
    // Only what each records, the file's modification time among it; Modified and Archived alike for
    // files that can be read and one that cannot.
    const std::vector<json> recorded = {
        photo("undated.jpg", {{"TitleKey", "Harbour"}, {"CreatedDateKey", ""}, {"ModifiedDateKey", fileTime},
                              {"ArchivedDateKey", ""}, {"WidthKey", 16}, {"HeightKey", 12}, {"RatingKey", 3}}),
        photo("unreadable.jpg", {{"TitleKey", ""}, {"CreatedDateKey", ""}, {"ModifiedDateKey", fileTime},
                                 {"ArchivedDateKey", ""}, {"WidthKey", 0}, {"HeightKey", 0}, {"RatingKey", 0}}),
        photo("untitled.jpg", {{"TitleKey", ""}, {"CreatedDateKey", "2024-05-01T06:12:30+02:00"},
                               {"ModifiedDateKey", fileTime}, {"ArchivedDateKey", ""}, {"WidthKey", 16}, {"HeightKey", 12},
                               {"RatingKey", 0}}),
    };
    expectPhotos(exportAll({photos.string()}, false), filledIn);
    expectPhotos(exportAll({photos.string()}, true), recorded);
}

TEST_F(ValuesCliTest, RecordedOnlyLeavesOutWhatTheHostFillsInForALibrary) {
    const fs::path pictures = mDir.path() / "Pictures";
    fs::create_directories(pictures);
    const fs::path database = mDir.path() / "digikam4.db";
    {
        DigikamTest::LibraryBuilder library(DigikamTest::sqliteWriter(database), DigikamTest::Dialect::Sqlite);
        const auto album = library.addAlbum(library.addRoot("Pictures", "volumeid:?path=" + pictures.string(), "/"), "/");
        DigikamTest::PhotoSpec untitled;
        untitled.album = album;
        untitled.name = "untitled.jpg";
        untitled.creationDate = "2024-05-01T06:12:30";
        untitled.modificationDate = "2024-05-02T10:00:00";
        untitled.width = std::int64_t{4000};
        untitled.height = std::int64_t{3000};
        untitled.format = "JPG";
        library.addPhoto(untitled);
        DigikamTest::PhotoSpec undated = untitled;
        undated.name = "undated.jpg";
        undated.creationDate = std::monostate{};
        library.addComment(library.addPhoto(undated), 3, "x-default", "Harbour");
        DigikamTest::PhotoSpec unread;  // the library has read nothing of it
        unread.album = album;
        unread.name = "unread.jpg";
        unread.withInformation = false;
        library.addPhoto(unread);
    }
    for (const char* name : {"untitled.jpg", "undated.jpg"}) TestSupport::writeFile(pictures / name, "");
    auto photo = [&](const char* name, json values) {
        values.update({{"PathKey", (pictures / name).string()}, {"CommentsKey", ""}, {"KeywordsKey", ""},
                       {"RatingKey", 0}, {"RotationKey", 0}, {"FormatKey", "jpg"}});
        return values;
    };
    const json stored = {{"ModifiedDateKey", "2024-05-02T10:00:00+00:00"}, {"WidthKey", 4000}, {"HeightKey", 3000}};
    auto withStored = [&](json values) {
        values.update(stored);
        return values;
    };
    const std::vector<json> filledIn = {
        photo("undated.jpg", withStored({{"TitleKey", "Harbour"}, {"CreatedDateKey", ""}, {"ArchivedDateKey", kBirthTime}})),
        photo("unread.jpg", {{"TitleKey", "unread"}, {"CreatedDateKey", ""}, {"ModifiedDateKey", ""},
                             {"ArchivedDateKey", ""}, {"WidthKey", 0}, {"HeightKey", 0}}),
        photo("untitled.jpg", withStored({{"TitleKey", "untitled"}, {"CreatedDateKey", "2024-05-01T06:12:30+00:00"},
                                          {"ArchivedDateKey", kBirthTime}})),
    };
    const std::vector<json> recorded = {
        photo("undated.jpg", withStored({{"TitleKey", "Harbour"}, {"CreatedDateKey", ""}, {"ArchivedDateKey", ""}})),
        photo("unread.jpg", {{"TitleKey", ""}, {"CreatedDateKey", ""}, {"ModifiedDateKey", ""},
                             {"ArchivedDateKey", ""}, {"WidthKey", 0}, {"HeightKey", 0}}),
        photo("untitled.jpg", withStored({{"TitleKey", ""}, {"CreatedDateKey", "2024-05-01T06:12:30+00:00"},
                                          {"ArchivedDateKey", ""}})),
    };
    expectPhotos(exportAll({"--digikam", database.string()}, false), filledIn);
    expectPhotos(exportAll({"--digikam", database.string()}, true), recorded);
}

// The photographer's own time where the photo records its offset, local time where it does not, in
// every text format and zone; the property list holds the instants.
TEST_F(ValuesCliTest, DatesKeepTheOffsetsThePhotosRecordInEveryTextFormat) {
    const fs::path photos = mDir.path() / "photos";
    fs::create_directories(photos);
    const std::string taken = "set Exif.Photo.DateTimeOriginal 2024:05:01 06:12:30";
    const std::string fraction = "set Exif.Photo.SubSecTimeOriginal 5";
    makePhoto(photos / "east.jpg", {taken, fraction, "set Exif.Photo.OffsetTimeOriginal +02:00"});
    makePhoto(photos / "none.jpg", {taken, fraction});
    makePhoto(photos / "west.jpg", {taken, fraction, "set Exif.Photo.OffsetTimeOriginal -05:30"});
    struct Case {
        std::string zone;
        std::vector<std::string> texts;     // east, none, west
        std::vector<std::string> instants;  // as Python shows the property list's dates, in UTC
    };
    const Case cases[] = {
        {"UTC",
         {"2024-05-01T06:12:30.5+02:00", "2024-05-01T06:12:30.5+00:00", "2024-05-01T06:12:30.5-05:30"},
         {"\"2024-05-01 04:12:30\"", "\"2024-05-01 06:12:30\"", "\"2024-05-01 11:42:30\""}},
        {"America/New_York",
         {"2024-05-01T06:12:30.5+02:00", "2024-05-01T06:12:30.5-04:00", "2024-05-01T06:12:30.5-05:30"},
         {"\"2024-05-01 04:12:30\"", "\"2024-05-01 10:12:30\"", "\"2024-05-01 11:42:30\""}},
    };
    for (const Case& c : cases) {
        for (const std::string format : {"csv", "txt", "html", "json", "plist"}) {
            SCOPED_TRACE(c.zone + " " + format);
            const fs::path file = mDir.path() / ("dates." + format);
            const Outcome result =
                run({"export", "--fields", "CreatedDateKey", "--format", format, "-o", file.string(), photos.string()}, c.zone);
            ASSERT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(LibraryCli::column(read(format, file)["rows"], 0, 0), format == "plist" ? c.instants : c.texts);
        }
    }
}

// One file named in Latin-1 among good ones: CSV and tab text keep its bytes; XHTML, JSON and property
// lists get it read as the title is, with one warning naming it, and every photo is exported.
TEST_F(ValuesCliTest, APathThatIsNotUtf8IsWrittenInEveryFormat) {
    const fs::path photos = mDir.path() / "Bilder";
    fs::create_directories(photos);
    makePhoto(photos / "caf\xE9.jpg");
    makePhoto(photos / "tea.jpg");
    const fs::path pictures = mDir.path() / "Pictures";
    fs::create_directories(pictures);
    const fs::path database = mDir.path() / "digikam4.db";
    {
        DigikamTest::LibraryBuilder library(DigikamTest::sqliteWriter(database), DigikamTest::Dialect::Sqlite);
        DigikamTest::PhotoSpec photo;
        photo.album = library.addAlbum(library.addRoot("Pictures", "volumeid:?path=" + pictures.string(), "/"), "/");
        photo.name = "caf\xE9.jpg";
        library.addPhoto(photo);
    }
    struct Source {
        std::vector<std::string> args;
        fs::path latin1;  // the path's own bytes
        std::vector<std::string> titles;
    };
    const Source sources[] = {
        {{photos.string()}, photos / "caf\xE9.jpg", {"café", "tea"}},
        {{"--digikam", database.string()}, pictures / "caf\xE9.jpg", {"café"}},
    };
    for (const Source& source : sources) {
        const std::string asText = (source.latin1.parent_path() / "café.jpg").string();
        for (const std::string format : {"csv", "txt", "html", "json", "plist"}) {
            SCOPED_TRACE(source.args.back() + " " + format);
            const fs::path file = mDir.path() / ("paths." + format);
            std::vector<std::string> args = {"export", "--fields", "path,title", "--format", format, "-o", file.string()};
            args.insert(args.end(), source.args.begin(), source.args.end());
            const Outcome result = run(args);
            ASSERT_EQ(result.status, 0) << result.err;
            const std::string warning = "warning: " + asText + ": the path is not UTF-8";
            if (format == "csv" || format == "txt") {
                const std::string bytes = TestSupport::readFile(file).value_or("");
                EXPECT_NE(bytes.find(source.latin1.string()), std::string::npos) << bytes;
                EXPECT_EQ(result.err.find(warning), std::string::npos) << result.err;
                continue;
            }
            const json rows = read(format, file)["rows"];
            ASSERT_EQ(rows.size(), source.titles.size()) << rows.dump();
            EXPECT_EQ(rows[0], json({asText, "café"}));
            EXPECT_EQ(LibraryCli::column(rows, 1, 0), source.titles);
            const std::size_t warned = result.err.find(warning);
            EXPECT_NE(warned, std::string::npos) << result.err;
            EXPECT_EQ(result.err.find(warning, warned + 1), std::string::npos) << "one warning: " << result.err;
        }
    }
}

// `gleanery fields --long` tells each field's sources for folders and libraries, in the words of the
// manual page's FIELDS section.
TEST_F(ValuesCliTest, FieldsLongTellsEachFieldsSourcesAsTheManualPageDoes) {
    const Outcome listing = run({"fields", "--long"});
    ASSERT_EQ(listing.status, 0) << listing.err;
    std::map<std::string, std::vector<std::string>> notesOf;  // by key, below the field's row
    std::string key;
    std::istringstream lines(listing.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("    "))
            notesOf[key].push_back(line.substr(4));
        else
            key = line.substr(line.rfind(' ') + 1);
    }
    EXPECT_EQ(notesOf.size(), 12u) << listing.out;
    const auto told = [&](const std::string& field, const std::string& text) {
        const auto& notes = notesOf[field];
        return std::any_of(notes.begin(), notes.end(), [&](const std::string& note) { return note.find(text) != std::string::npos; });
    };
    for (const auto& [field, notes] : notesOf) {
        SCOPED_TRACE(field);
        EXPECT_TRUE(told(field, "Folders: "));
        EXPECT_TRUE(told(field, "digiKam: "));
        EXPECT_TRUE(told(field, "Shotwell: "));
        EXPECT_TRUE(told(field, "darktable: "));
    }
    EXPECT_TRUE(told("TitleKey", "else the file name without its extension"));
    EXPECT_TRUE(told("TitleKey", "With --recorded-only: empty"));
    EXPECT_TRUE(told("CreatedDateKey", "OffsetTimeOriginal"));
    EXPECT_TRUE(told("PathKey", "not UTF-8"));
    // Without --long, the rows alone.
    EXPECT_EQ(run({"fields"}).out.find("\n    "), std::string::npos);

    if (!TestSupport::haveProgram("man")) GTEST_SKIP() << "man is not installed (tools/setup installs man-db)";
    const fs::path page = fs::path(std::getenv("GLEANERY_BUILD_DIR")) / "share/man/man1/gleanery.1";
    const Outcome rendered = LibraryCli::shell(mDir.path(), "MANWIDTH=1000 man -l " + shellQuoted(page.string()));
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    // Justified lines hold runs of blanks where the listing has one.
    const std::string text = std::regex_replace(rendered.out, std::regex(" +"), " ");
    const std::size_t section = text.find("\nFIELDS\n");
    ASSERT_NE(section, std::string::npos) << rendered.out;
    for (const auto& [field, notes] : notesOf)
        for (const std::string& note : notes) EXPECT_NE(text.find(note, section), std::string::npos) << note;
}

}  // namespace
