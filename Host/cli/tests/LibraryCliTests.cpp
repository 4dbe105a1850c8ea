// gleanery on a digiKam library in an SQLite file, made here from digiKam's own schema: exports in
// every format read back by independent readers, the selection options, the listings and the errors.
#include <gtest/gtest.h>

#include "LibraryCliSupport.h"
#include "LibraryWriter.h"
#include "TestSupport/Command.h"
#include "TestSupport/Files.h"
#include "TestSupport/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using LibraryCli::column;
using LibraryCli::expectedPhotos;
using LibraryCli::Outcome;
using nlohmann::json;

class LibraryCliTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sRoot = new TestSupport::TemporaryDirectory();
        fs::create_directories(*sRoot / "Pictures");
        DigikamTest::LibraryBuilder library(DigikamTest::sqliteWriter(database()), DigikamTest::Dialect::Sqlite);
        LibraryCli::fillLibrary(library, *sRoot / "Pictures");
    }
    static void TearDownTestSuite() {
        delete sRoot;
        sRoot = nullptr;
    }
    void SetUp() override {
        mDir = *sRoot / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(mDir / "home");
    }

    static fs::path database() { return *sRoot / "digikam4.db"; }
    static std::string pathOf(const LibraryCli::ExpectedPhoto& photo) {
        return (*sRoot / "Pictures").string() + (photo.album == "/" ? "" : photo.album) + "/" + photo.name;
    }

    Outcome run(const std::vector<std::string>& args, const std::string& prefix = "") const {
        return LibraryCli::shell(mDir, LibraryCli::gleanery(args, mDir / "home", prefix));
    }
    Outcome shell(const std::string& command) const { return LibraryCli::shell(mDir, command); }
    json read(const std::string& kind, const fs::path& file) const { return LibraryCli::read(mDir, kind, file); }

    /// The file names an export of the library with these options holds, in its order.
    std::vector<std::string> exported(const std::vector<std::string>& selection) const {
        const fs::path file = mDir / "selection.csv";
        std::vector<std::string> args = {"export", "--digikam", database().string(), "--fields", "path", "-o",
                                         file.string()};
        args.insert(args.end(), selection.begin(), selection.end());
        const Outcome result = run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        std::vector<std::string> names;
        for (const std::string& path : column(read("csv", file)["rows"], 0, 0))
            names.push_back(fs::path(path).filename().string());
        EXPECT_EQ(result.out, "Exported " + std::to_string(names.size()) + (names.size() == 1 ? " photo" : " photos") +
                                  " to " + file.string() + "\n");
        return names;
    }

    static TestSupport::TemporaryDirectory* sRoot;
    fs::path mDir;
};

TestSupport::TemporaryDirectory* LibraryCliTest::sRoot = nullptr;

TEST_F(LibraryCliTest, EachFormatHoldsTheLibrarysPhotosInItsOrderWithTheirValues) {
    std::vector<std::string> paths, titles, ratings, keywords;
    for (const auto& photo : expectedPhotos()) {
        paths.push_back(pathOf(photo));
        titles.push_back(photo.title);
        ratings.push_back(std::to_string(photo.rating));
        std::string joined;
        for (const std::string& keyword : photo.keywords) joined += (joined.empty() ? "" : " ") + keyword;
        keywords.push_back(joined);
    }
    for (const std::string format : {"csv", "txt", "html", "plist", "json"}) {
        SCOPED_TRACE(format);
        const fs::path file = mDir / ("library." + format);
        const Outcome result = run({"export", "--digikam", database().string(), "--fields", "path,title,rating,keywords",
                                    "--header", "--format", format, "-o", file.string()});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "Exported 5 photos to " + file.string() + "\n");
        // JSON takes no row of labels: the header is left out, and the user told.
        const bool isJson = format == "json";
        EXPECT_EQ(result.err,
                  isJson ? "gleanery: warning: --header: JSON has no row of labels; the export holds the photos only\n" : "");

        const json read = LibraryCliTest::read(format, file);
        const json& rows = read["rows"];
        ASSERT_EQ(rows.size(), isJson ? 5u : 6u) << rows.dump();
        // A property list carries the labels as a first record, under the same keys.
        if (!isJson) {
            EXPECT_EQ(rows[0], json({"Path", "Title", "Rating", "Keywords"}));
        }
        for (const json& keys : read["keys"])
            EXPECT_EQ(keys, json({"PathKey", "TitleKey", "RatingKey", "KeywordsKey"}));
        const bool records = format == "plist" || isJson;
        EXPECT_EQ(read["keys"].size(), records ? rows.size() : 0u);
        const std::size_t first = isJson ? 0 : 1;
        EXPECT_EQ(column(rows, 0, first), paths);
        EXPECT_EQ(column(rows, 1, first), titles);
        EXPECT_EQ(column(rows, 2, first), ratings);
        EXPECT_EQ(column(rows, 3, first), keywords);
    }
}

// A caption holding a control character and a title that is not UTF-8, as digiKam's SQLite file keeps
// them: every format is written, each text with U+FFFD in place of what it cannot hold, and one warning
// names the photo.
TEST_F(LibraryCliTest, TextsNoFormatCanHoldAreExportedWithReplacementsAndOneWarning) {
    const fs::path database = mDir / "texts.db";
    const fs::path folder = mDir / "Texts";
    fs::create_directories(folder);
    {
        DigikamTest::LibraryBuilder library(DigikamTest::sqliteWriter(database), DigikamTest::Dialect::Sqlite);
        const auto album = library.addAlbum(library.addRoot("Texts", "volumeid:?path=" + folder.string(), "/"), "/");
        DigikamTest::PhotoSpec spec;
        spec.album = album;
        spec.name = "odd.jpg";
        const auto photo = library.addPhoto(spec);
        library.addComment(photo, 1, "x-default", "Line\x01" "feed");
        library.addComment(photo, 3, "x-default", "Caf\xE9");
    }
    const std::string path = (folder / "odd.jpg").string();
    const std::string replaced = "\xEF\xBF\xBD";
    for (const std::string format : {"html", "plist", "json", "csv"}) {
        SCOPED_TRACE(format);
        const fs::path file = mDir / ("texts." + format);
        const Outcome result = run({"export", "--digikam", database.string(), "--fields", "path,title,comments",
                                    "--format", format, "-o", file.string()});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "Exported 1 photo to " + file.string() + "\n");
        EXPECT_EQ(result.err, "gleanery: warning: " + path +
                                  ": characters that XML cannot carry in its title, comments or keywords are replaced "
                                  "by U+FFFD\n");
        EXPECT_EQ(read(format, file)["rows"], json({{path, "Caf" + replaced, "Line" + replaced + "feed"}}));
    }
}

TEST_F(LibraryCliTest, AlbumTagAndRatingOptionsChooseThePhotos) {
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {{}, {"cover.jpg", "old.png", "new.jpg", "beach.jpg", "sunset.heic"}},
        {{"--album", "2024"}, {"new.jpg", "beach.jpg", "sunset.heic"}},
        {{"--album", "/2024/", "--no-sub-albums"}, {"new.jpg"}},
        {{"--album", "/", "--no-sub-albums"}, {"cover.jpg"}},
        {{"--album", "2024/Holiday", "--album", "2023"}, {"old.png", "beach.jpg", "sunset.heic"}},
        // A tag takes the photos of the tags below it; a tag is named by its path or its name.
        {{"--tag", "People"}, {"new.jpg", "beach.jpg"}},
        {{"--tag", "Places/Paris", "--tag", "Anna"}, {"old.png", "new.jpg", "sunset.heic"}},
        {{"--min-rating", "4"}, {"new.jpg", "sunset.heic"}},
        {{"--album", "2024", "--tag", "Places", "--min-rating", "3"}, {"sunset.heic"}},
        {{"--album", "2023", "--min-rating", "4"}, {}},
        // Names in any case, when only one of the library's spellings matches.
        {{"--album", "2024/HOLIDAY"}, {"beach.jpg", "sunset.heic"}},
        {{"--album", "/2024//holiday/", "--no-sub-albums"}, {"beach.jpg", "sunset.heic"}},
        {{"--tag", "people/anna"}, {"new.jpg"}},
        {{"--tag", "PARIS"}, {"old.png", "sunset.heic"}},
        // Dates, in local time as the library holds them, inclusive; a photo without one has no place.
        {{"--since", "2024-01-01"}, {"new.jpg", "beach.jpg"}},
        {{"--until", "2023-12-31"}, {"cover.jpg", "old.png"}},
        {{"--since", "2023-12-31T23:59:59", "--until", "2024-01-01T00:00"}, {"cover.jpg", "new.jpg"}},
        {{"--album", "2024", "--since", "2024-02-01", "--min-rating", "2"}, {"beach.jpg"}},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& option : c.options) trace += option + " ";
        SCOPED_TRACE(trace);
        EXPECT_EQ(exported(c.options), c.names);
    }
}

// digiKam writing the library for seconds, as a scan does: each command waits for it and says so on its
// standard error, where no progress line is drawn; --quiet waits without a word.
TEST_F(LibraryCliTest, EachCommandWaitsForDigikamsWriteAndSaysSo) {
    const fs::path copy = mDir / "digikam4.db";
    fs::copy_file(database(), copy);
    const std::string notice = "gleanery: Waiting for digiKam to finish writing the library\u2026\n";
    const std::vector<std::vector<std::string>> commands = {
        {"export", "--digikam", copy.string(), "-o", (mDir / "out.csv").string()},
        {"export", "--quiet", "--digikam", copy.string(), "-o", (mDir / "quiet.csv").string()},
        {"albums", "--digikam", copy.string()},
        {"tags", "--digikam", copy.string()},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0] + " " + command[1]);
        fs::remove(mDir / "ready");
        // Python's own SQLite takes the write lock, tells it holds it, and commits 2.5 s later.
        const Outcome result = shell(
            "python3 -c 'import sqlite3, sys, time\n"
            "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
            "c.execute(\"BEGIN EXCLUSIVE\"); c.execute(\"UPDATE ImageInformation SET rating = rating\")\n"
            "open(\"ready\", \"w\").close(); time.sleep(2.5); c.execute(\"COMMIT\")' " +
            copy.string() + " & writer=$!; while [ ! -e ready ]; do sleep 0.05; done; " +
            LibraryCli::gleanery(command, mDir / "home") + "; status=$?; wait $writer || exit 99; exit $status");
        EXPECT_EQ(result.status, 0) << result.err;
        const bool quiet = command[1] == "--quiet";
        EXPECT_EQ(result.err.find(notice) != std::string::npos, !quiet) << result.err;
    }
}

TEST_F(LibraryCliTest, AlbumsAndTagsAreListedWithTheirPhotoCounts) {
    const Outcome albums = run({"albums", "--digikam", database().string()});
    ASSERT_EQ(albums.status, 0) << albums.err;
    EXPECT_EQ(albums.out, "1  Pictures\n1  Pictures/2023\n1  Pictures/2024\n2  Pictures/2024/Holiday\n");
    // digiKam's internal tags are never listed.
    const Outcome tags = run({"tags", "--digikam", database().string()});
    ASSERT_EQ(tags.status, 0) << tags.err;
    EXPECT_EQ(tags.out, "1  People\n1  People/Anna\n1  Places\n2  Places/Paris\n");
    // The folder that holds digikam4.db names the library too.
    const Outcome byFolder = run({"tags", "--digikam", sRoot->path().string()});
    EXPECT_EQ(byFolder.status, 0) << byFolder.err;
    EXPECT_EQ(byFolder.out, tags.out);

    for (const std::string listing : {"albums", "tags"}) {
        SCOPED_TRACE(listing);
        const Outcome full = shell(LibraryCli::gleanery({listing, "--digikam", database().string()}, mDir / "home") +
                                   " > /dev/full");
        EXPECT_EQ(full.status, 1);
        EXPECT_NE(full.err.find("standard output"), std::string::npos) << full.err;
    }
}

TEST_F(LibraryCliTest, WhatTheLibraryLacksOrIsNotExitsOneWithItsMessageAndWritesNothing) {
    // A library whose schema is newer than any this reader knows.
    const fs::path newer = mDir / "newer.db";
    {
        DigikamTest::LibraryBuilder library(DigikamTest::sqliteWriter(newer), DigikamTest::Dialect::Sqlite);
        library.setSetting("DBVersion", "99");
    }
    // An SQLite file of another program, and a file that is no database at all.
    const fs::path other = mDir / "other.db";
    DigikamTest::sqliteWriter(other)->execute("CREATE TABLE notes (text TEXT)");
    TestSupport::writeFile(mDir / "notes.txt", std::string(200, 'x'));
    // A library whose Images is a view: its rows would be made as they are read, maybe without end.
    const fs::path viewed = mDir / "viewed.db";
    {
        DigikamTest::LibraryBuilder library(DigikamTest::sqliteWriter(viewed), DigikamTest::Dialect::Sqlite);
        LibraryCli::fillLibrary(library, *sRoot / "Pictures");
        library.writer().execute("DROP TABLE Images");
        library.writer().execute("CREATE VIEW Images AS SELECT id, id AS album, 'x.jpg' AS name, 1 AS status,"
                                 " 1 AS category, NULL AS modificationDate, 1 AS fileSize FROM Albums");
    }

    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> said;
    };
    const std::string library = database().string();
    const Case cases[] = {
        {{"--digikam", library, "--album", "2025"}, {library, "no album \"2025\""}},
        {{"--digikam", library, "--album", "2024", "--tag", "Pets"}, {library, "no tag \"Pets\""}},
        // A slip is told with the nearest name the library holds.
        {{"--digikam", library, "--album", "2024/Holidya"},
         {library + ": no album \"2024/Holidya\" in the library (did you mean \"2024/Holiday\"?)"}},
        {{"--digikam", library, "--tag", "Peple/anna"},
         {library + ": no tag \"Peple/anna\" in the library (did you mean \"People/Anna\"?)"}},
        {{"--digikam", newer.string()}, {newer.string(), "schema version 99", "newer"}},
        {{"--digikam", other.string()}, {other.string(), "not a digiKam library"}},
        {{"--digikam", (mDir / "notes.txt").string()}, {"notes.txt", "not a digiKam library"}},
        {{"--digikam", (mDir / "none.db").string()}, {(mDir / "none.db").string()}},
        {{"--digikam", viewed.string()}, {viewed.string(), "not a digiKam library (Images is a view, not a table"}},
        // A password file is read before the server is asked: one that never ends or is no file is refused.
        {{"--digikam-server", "mysql://anna@localhost/digikam?socket=/nonexistent", "--password-file", "/dev/zero"},
         {"/dev/zero: not a regular file"}},
        {{"--digikam-server", "mysql://anna@localhost/digikam?socket=/nonexistent", "--password-file", mDir.string()},
         {mDir.string() + ": a folder, not a password file"}},
    };
    const fs::path file = mDir / "never.csv";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args.back());
        std::vector<std::string> args = {"export", "-o", file.string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome result = run(args);
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_NE(result.err.find("gleanery: error: "), std::string::npos) << result.err;
        for (const std::string& text : c.said) EXPECT_NE(result.err.find(text), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(fs::exists(file));
    }
    const Outcome listing = run({"albums", "--digikam", other.string()});
    EXPECT_EQ(listing.status, 1);
    EXPECT_NE(listing.err.find("not a digiKam library"), std::string::npos) << listing.err;
    EXPECT_EQ(listing.out, "");
}

TEST_F(LibraryCliTest, OptionsThatDoNotGoTogetherAreUsageErrors) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> said;
    };
    const std::string library = database().string();
    const std::string file = (mDir / "never.csv").string();
    const std::string server = "mysql://anna@localhost/digikam";
    const Case cases[] = {
        {{"export", "-o", file, "--digikam", library, mDir.string()}, {"PATH", "--digikam"}},
        {{"export", "-o", file, "--digikam-server", server, mDir.string()}, {"PATH", "--digikam-server"}},
        {{"export", "-o", file, "--digikam", library, "--digikam-server", server}, {"--digikam", "--digikam-server"}},
        {{"export", "-o", file}, {"PATH", "--digikam"}},
        {{"export", "-o", file, "--album", "2024", mDir.string()}, {"--album", "--digikam"}},
        {{"export", "-o", file, "--tag", "People", mDir.string()}, {"--tag", "--digikam"}},
        {{"export", "-o", file, "--digikam", library, "--no-sub-albums"}, {"--no-sub-albums", "--album"}},
        {{"export", "-o", file, "--digikam", library, "--min-rating", "6"}, {"--min-rating"}},
        {{"export", "-o", file, "--digikam", library, "--since", "2024-02-30"}, {"--since", "\"2024-02-30\" is no date"}},
        {{"export", "-o", file, "--digikam", library, "--since", "2024-02-01", "--until", "2023-12-31"},
         {"--since 2024-02-01 is later than --until 2023-12-31"}},
        {{"export", "-o", file, "--digikam", library, "--password-file", file}, {"--password-file", "--digikam-server"}},
        {{"export", "-o", file, "--digikam-server", "mysql://anna:sesame@localhost/digikam"}, {"password"}},
        {{"export", "-o", file, "--digikam-server", "mysql://localhost/digikam"}, {"no user"}},
        {{"export", "-o", file, "--digikam-server", "mysql://anna@localhost/digikam%00evil"},
         {"the database holds a NUL byte (%00)"}},
        {{"albums"}, {"--digikam"}},
        {{"tags", "--digikam", library, "--digikam-server", server}, {"--digikam-server"}},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& arg : c.args) trace += arg + " ";
        SCOPED_TRACE(trace);
        const Outcome result = run(c.args);
        EXPECT_EQ(result.status, 2) << result.err;
        for (const std::string& text : c.said) EXPECT_NE(result.err.find(text), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("sesame"), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(file));
    }
}

}  // namespace
