// The files of a library: where darktable keeps them, which ones are refused, opening read-only, and
// living beside darktable's own writes.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "Database.h"
#include "DarktableLibrary/DarktableLibrarySource.h"
#include "LibraryFixture.h"
#include "TestSupport/Environment.h"
#include "TestSupport/Files.h"
#include "TestSupport/TemporaryDirectory.h"

namespace {

using namespace DarktableLibrary;
using DarktableTest::File;
using TestSupport::TemporaryDirectory;

// Builds small libraries in temporary folders, opens them through Library, DarktableLibrarySource
// or Database, and checks the result or the error's kind and message. Tests of concurrent use open
// a second, plain SQLite connection that plays darktable and writes while the reader works.
// Threads started for this must be joined before an ASSERT can leave the test, since destroying a
// joinable std::thread ends the process.
struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};

// A connection of darktable's own, writing.
std::unique_ptr<sqlite3, SqliteCloser> openForWriting(const std::filesystem::path& path) {
    // SQLite can hand back a handle even when opening fails, and that handle needs closing too, so
    // it is owned whatever the result. No busy timeout is set: a statement that meets a lock
    // returns SQLITE_BUSY at once.
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    return std::unique_ptr<sqlite3, SqliteCloser>(db);
}

// Hands back SQLite's result code, so each caller decides whether a failure ends the test, is
// collected, or shows up in a later check.
int run(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

// The sample library in folder; its library.db's path.
std::filesystem::path makeSample(const std::filesystem::path& folder) {
    DarktableTest::LibraryBuilder builder(folder);
    DarktableTest::fillSampleLibrary(builder, folder / "Pictures");
    return builder.libraryPath();
}

// Changes the busy timeout alone; the other options keep their defaults.
LibraryOptions waiting(std::chrono::milliseconds busyTimeout) {
    LibraryOptions options;
    options.busyTimeout = busyTimeout;
    return options;
}

TEST(LibraryFiles, AcceptsTheSchemaVersionsItKnowsAndRefusesOthersByName) {
    TemporaryDirectory dir;
    DarktableTest::LibraryBuilder builder(dir.path());
    struct Case {
        File file;
        std::string version;
        bool opens;
        std::string says;
    };
    // The library cases stand on both sides of each bound: 35 and 37 open, 34 and 38 don't. An
    // added schema version moves these rows along with the constants of the check.
    const Case cases[] = {
        {File::Library, "37", true, ""},
        {File::Library, "35", true, ""},
        {File::Library, "34", false, "library.db schema version 34 is older"},
        {File::Library, "38", false, "library.db schema version 38 is newer"},
        {File::Library, "thirty-seven", false, "\"thirty-seven\" is not a number"},
        {File::Data, "3", true, ""},
        {File::Data, "2", false, "data.db schema version 2 is older"},
        {File::Data, "10", false, "data.db schema version 10 is newer"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE((test.file == File::Library ? "library " : "data ") + test.version);
        // Both files go back to a version that opens before the case sets its own. Without this,
        // the "34" left in library.db would make each data.db case fail on the wrong file.
        builder.setVersion(File::Library, "37");
        builder.setVersion(File::Data, "9");
        builder.setVersion(test.file, test.version);
        auto opened = Library::open(builder.libraryPath());
        ASSERT_EQ(static_cast<bool>(opened), test.opens) << (opened ? "" : opened.error().message);
        if (opened) {
            // stoi is reached only by cases that open, so "thirty-seven" never gets here.
            EXPECT_EQ(test.file == File::Library ? opened.value()->libraryVersion() : opened.value()->dataVersion(),
                      std::stoi(test.version));
            continue;
        }
        EXPECT_EQ(opened.error().kind, LibraryError::Kind::UnsupportedSchema);
        EXPECT_NE(opened.error().message.find(test.says), std::string::npos) << opened.error().message;
        // The path in the message must be that of the file at fault, although open is given
        // library.db in each case.
        const auto named = test.file == File::Library ? builder.libraryPath() : builder.dataPath();
        EXPECT_TRUE(opened.error().message.starts_with(named.string() + ": ")) << opened.error().message;
    }
}

TEST(LibraryFiles, FilesThatAreNoDarktableLibraryAreRefusedWithTheirPath) {
    TemporaryDirectory dir;
    const std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + " this is no database at all, just bytes";
    struct Case {
        const char* what;
        std::function<void(DarktableTest::LibraryBuilder&)> spoil;
        File named;
        LibraryError::Kind kind;
        std::string says;
    };
    // SQLite takes an empty file for an empty database, so that case gets as far as the missing
    // table, while the photo's bytes already fail as no database. The texts looked for keep these
    // two outcomes apart.
    const Case cases[] = {
        {"photo as library", [&](auto& library) { TestSupport::writeFile(library.libraryPath(), jpeg); },
         File::Library, LibraryError::Kind::NotALibrary, "not a database"},
        {"empty library", [](auto& library) { TestSupport::writeFile(library.libraryPath(), ""); }, File::Library,
         LibraryError::Kind::NotALibrary, "no db_info table"},
        {"other database",
         [](auto& library) {
             // The file stays a sound SQLite database with a table of its own; just the table that
             // marks it as darktable's is gone.
             library.execute(File::Library, "DROP TABLE db_info");
             library.execute(File::Library, "CREATE TABLE Settings (keyword TEXT, value TEXT)");
         },
         File::Library, LibraryError::Kind::NotALibrary, "no db_info table"},
        {"no version", [](auto& library) { library.execute(File::Library, "DELETE FROM db_info"); }, File::Library,
         LibraryError::Kind::NotALibrary, "holds no version"},
        {"photo as data.db", [&](auto& library) { TestSupport::writeFile(library.dataPath(), jpeg); }, File::Data,
         LibraryError::Kind::NotALibrary, "not darktable's data.db (not a database)"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        // Each case gets a folder of its own, so a spoiled file can't reach the next one.
        const auto folder = dir / test.what;
        // The paths are copied out because the builder ends with the block below, before the
        // library is opened.
        std::filesystem::path library, data;
        {
            DarktableTest::LibraryBuilder builder(folder);
            test.spoil(builder);
            library = builder.libraryPath();
            data = builder.dataPath();
        }
        auto opened = Library::open(library);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().kind, test.kind);
        // For a spoiled data.db the message must begin with that file's path, not with the
        // library.db path that was opened.
        const auto& named = test.named == File::Library ? library : data;
        EXPECT_TRUE(opened.error().message.starts_with(named.string() + ": ")) << opened.error().message;
        EXPECT_NE(opened.error().message.find(test.says), std::string::npos) << opened.error().message;
    }
}

// SQLite by default creates a database file that it is asked to open for writing and can't find.
// So the test checks the folder as well as the error: a data.db made on the way would hide the
// real problem from the next start.
TEST(LibraryFiles, ALibraryWithoutItsDataFileNamesTheFileItLacks) {
    TemporaryDirectory dir;
    std::filesystem::path library;
    {
        DarktableTest::LibraryBuilder builder(dir.path());
        library = builder.libraryPath();
    }
    std::filesystem::remove(dir / "data.db");
    auto opened = Library::open(library);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind, LibraryError::Kind::CannotOpen);
    EXPECT_NE(opened.error().message.find((dir / "data.db").string()), std::string::npos) << opened.error().message;
    EXPECT_FALSE(std::filesystem::exists(dir / "data.db")) << "opening must not create it";
}

TEST(LibraryFiles, AMissingLibraryIsNotMade) {
    TemporaryDirectory dir;
    auto opened = Library::open(dir / "library.db");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind, LibraryError::Kind::CannotOpen);
    // The whole message is compared, including the system's own words for a missing file.
    EXPECT_EQ(opened.error().message, (dir / "library.db").string() + ": No such file or directory");
    // An empty folder rules out a new library.db and also a journal or any other file beside it.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(LibraryFiles, AFolderStandsForTheLibraryInIt) {
    TemporaryDirectory dir;
    makeSample(dir.path());
    // The folder itself is passed, not the library.db in it. With no selection given, the count is
    // that of the whole sample.
    auto source = DarktableLibrarySource::open(dir.path());
    ASSERT_TRUE(source) << source.error().message;
    EXPECT_EQ(source.value()->imageCount(), 7);
}

TEST(LibraryFiles, DarktablesOwnPlaceFollowsXdgConfigHomeThenHome) {
    struct Case {
        std::optional<std::string> xdg, home, expected;
    };
    // An empty or relative XDG_CONFIG_HOME counts as unset, as the XDG base directory
    // specification asks, and HOME takes over. With neither variable there is no path to offer, so
    // the result is none rather than a relative guess.
    const Case cases[] = {
        {"/srv/config", "/home/u", "/srv/config/darktable/library.db"},
        {std::nullopt, "/home/u", "/home/u/.config/darktable/library.db"},
        {"", "/home/u", "/home/u/.config/darktable/library.db"},
        {"relative/config", "/home/u", "/home/u/.config/darktable/library.db"},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.xdg.value_or("(unset)") + " " + test.home.value_or("(unset)"));
        TestSupport::ScopedEnvironment xdg("XDG_CONFIG_HOME", test.xdg);
        TestSupport::ScopedEnvironment home("HOME", test.home);
        const auto path = defaultLibraryPath();
        // Turned into an optional string so that "no path" compares equal to an expected nullopt.
        EXPECT_EQ(path ? std::optional<std::string>(path->string()) : std::nullopt, test.expected);
    }
}

TEST(LibraryFiles, ReadingLeavesBothFilesAsTheyWere) {
    TemporaryDirectory dir;
    const auto library = makeSample(dir.path());
    // Content and file facts are taken before opening, in the order library.db, data.db; the
    // lookup further down relies on that order.
    std::vector<std::pair<std::string, struct stat>> before;
    for (const char* name : {"library.db", "data.db"}) {
        struct stat facts {};
        ASSERT_EQ(::stat((dir / name).c_str(), &facts), 0);
        before.emplace_back(*TestSupport::readFile(dir / name), facts);
    }
    {
        // The source is closed again at the end of this block, so the comparison also covers
        // whatever closing does to the files.
        auto source = DarktableLibrarySource::open(library);
        ASSERT_TRUE(source) << source.error().message;
    }
    for (const char* name : {"library.db", "data.db"}) {
        SCOPED_TRACE(name);
        struct stat after {};
        ASSERT_EQ(::stat((dir / name).c_str(), &after), 0);
        const auto& [bytes, facts] = before[std::string(name) == "library.db" ? 0 : 1];
        EXPECT_EQ(TestSupport::readFile(dir / name), bytes);
        // The modification time is compared down to the nanosecond, because writing the same bytes
        // back would pass the content check alone.
        EXPECT_EQ(after.st_mtim.tv_sec, facts.st_mtim.tv_sec);
        EXPECT_EQ(after.st_mtim.tv_nsec, facts.st_mtim.tv_nsec);
        // These are the suffixes of the files SQLite puts beside a database for its rollback
        // journal and its write-ahead log. One left behind would show that the reader did more
        // than read.
        for (const char* leftover : {"-journal", "-wal", "-shm"})
            EXPECT_FALSE(std::filesystem::exists(dir / (std::string(name) + leftover))) << leftover;
    }
}

TEST(LibraryFiles, HoldsNoLockOnceOpenSoDarktableCanWrite) {
    TemporaryDirectory dir;
    const auto library = makeSample(dir.path());
    // opened and source both stay alive to the end of the test, so a lock kept by either would be
    // met below.
    auto opened = Library::open(library);
    ASSERT_TRUE(opened) << opened.error().message;
    auto source = DarktableLibrarySource::open(*opened.value());
    ASSERT_TRUE(source) << source.error().message;

    for (const char* name : {"library.db", "data.db"}) {
        SCOPED_TRACE(name);
        // Outside WAL mode, BEGIN EXCLUSIVE fails while another connection holds even a shared
        // lock. It therefore finds a forgotten read transaction, which BEGIN IMMEDIATE would let
        // pass.
        auto darktable = openForWriting(dir / name);
        // No busy timeout: the write lock must be free now, not after a wait.
        ASSERT_EQ(run(darktable.get(), "BEGIN EXCLUSIVE"), SQLITE_OK) << sqlite3_errmsg(darktable.get());
        ASSERT_EQ(run(darktable.get(), "COMMIT"), SQLITE_OK);
    }
}

TEST(LibraryFiles, WaitsForAWriteOfDarktablesToEndThenSeesWhatItWrote) {
    // Outside WAL mode the two differ for a reader: IMMEDIATE still lets others read the old
    // content until the commit, EXCLUSIVE shuts them out. The source must show the new stars in
    // both cases, so it may not settle for the old content.
    for (const char* begin : {"BEGIN IMMEDIATE", "BEGIN EXCLUSIVE"}) {
        SCOPED_TRACE(begin);
        TemporaryDirectory dir;
        const auto library = makeSample(dir.path());
        auto darktable = openForWriting(library);
        ASSERT_EQ(run(darktable.get(), begin), SQLITE_OK);
        // Clears the three star bits and sets 5 while the other flags stay. All rows get the same
        // stars, so the check doesn't depend on which row was changed.
        ASSERT_EQ(run(darktable.get(), "UPDATE images SET flags = (flags & ~7) | 5"), SQLITE_OK);
        // The commit comes from another thread because open below blocks this one until the write
        // has ended.
        std::thread commit([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            run(darktable.get(), "COMMIT");
        });
        // The timeout is far longer than the 200 ms the write lasts, so a slow machine doesn't
        // turn waiting into a failure.
        auto source = DarktableLibrarySource::open(library, {}, waiting(std::chrono::seconds(60)));
        // Joined before the ASSERT, which would otherwise return from the test with the thread
        // still joinable.
        commit.join();
        ASSERT_TRUE(source) << source.error().message;
        EXPECT_EQ(source.value()->imageRatingAtIndex(0), 5);
    }
}

// darktable sets no busy timeout: a commit of its own that met a reader's lock would fail at once.
TEST(LibraryFiles, NeverMakesAWriteOfDarktablesFailAndSeesOnlyWholeWrites) {
    TemporaryDirectory dir;
    const auto library = makeSample(dir.path());
    auto darktable = openForWriting(library);
    const auto write = [&](int round) {
        // Clears the reject bit (8) along with the stars, since a rejected photo would read as -1
        // whatever its stars. For flags 77 and round 7: 77 & ~15 is 64, 7 % 5 + 1 is 3, the row
        // gets 67 and reads as 3 stars.
        const std::string sql = "UPDATE images SET flags = (flags & ~15) | " + std::to_string(round % 5 + 1);
        return run(darktable.get(), sql.c_str());
    };
    // Done before the reader starts: the sample's own ratings need not be equal, and a first read
    // of them could look like half a write.
    ASSERT_EQ(write(0), SQLITE_OK);
    // Shared by both threads while they run, hence atomic. The vectors and the counter are touched
    // by the reader alone until it is joined.
    std::atomic<bool> writing{true};
    std::vector<std::string> inconsistent, failedReads;
    int reads = 0;
    std::thread reader([&] {
        // Testing at the end gives at least one read even if all writes are over first. The
        // continue below jumps to that test too, so failing reads can't keep the loop going.
        do {
            auto source = DarktableLibrarySource::open(library, {}, waiting(std::chrono::seconds(60)));
            ++reads;
            if (!source) {
                failedReads.push_back(source.error().message);
                continue;
            }
            // Each write gives every photo the same stars; a read sees one write or the next.
            std::string stars;
            for (std::int32_t i = 0; i < source.value()->imageCount(); ++i)
                stars += std::to_string(source.value()->imageRatingAtIndex(static_cast<std::uint32_t>(i)));
            // Looks for a digit unlike the first: "3333333" is one whole write, "3333444" would be
            // parts of two. front() needs at least one photo, which the sample provides.
            if (stars.find_first_not_of(stars.front()) != std::string::npos) inconsistent.push_back(stars);
        } while (writing);
    });
    std::vector<std::string> failedWrites;
    // Neighbouring rounds give different stars, so a read that mixed two of them shows. The short
    // pause spreads the writes out so that reads fall between them as well as across them.
    for (int round = 1; round <= 200; ++round) {
        if (write(round) != SQLITE_OK) failedWrites.push_back(sqlite3_errmsg(darktable.get()));
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // The flag must be cleared before the join, or the reader would never stop. After the join its
    // vectors can be read without a lock.
    writing = false;
    reader.join();
    // GoogleTest evaluates the streamed text only when the expectation fails, so front() isn't
    // called on an empty vector.
    EXPECT_TRUE(failedWrites.empty()) << failedWrites.size() << " writes failed, the first: " << failedWrites.front();
    EXPECT_TRUE(failedReads.empty()) << failedReads.front();
    EXPECT_TRUE(inconsistent.empty()) << inconsistent.front();
    EXPECT_GT(reads, 0);
}

// A read that darktable wrote during is made again: here darktable commits, or begins a write it
// commits a little later, while the first read is under way.
TEST(LibraryFiles, AReadThatAWriteOverlappedIsMadeAgain) {
    for (const bool leftOpen : {false, true}) {
        SCOPED_TRACE(leftOpen ? "write still open when the read ends" : "write committed during the read");
        TemporaryDirectory dir;
        const auto library = makeSample(dir.path());
        auto darktable = openForWriting(library);
        auto database = Database::open(library, std::chrono::seconds(60));
        ASSERT_TRUE(database) << database.error().message;
        // Gets one entry for each run of the read, so its length tells how often the read was
        // made.
        std::vector<std::int64_t> flagsSeen;
        std::thread commit;
        // Uses Database directly, because the write has to fall inside the callback, between its
        // query and the end of the read.
        const auto read = database.value()->read([&](Connection& connection) -> QueryResult {
            auto queried = connection.query("SELECT flags FROM images WHERE filename = 'street.JPG'", [&](const Row& row) {
                flagsSeen.push_back(row.integer(0).value_or(-1));
            });
            // Only the first run writes. If the repeated run wrote as well, each read would be
            // overlapped again and the repeating would not settle.
            if (flagsSeen.size() == 1) {
                // IMMEDIATE takes the write lock at once, so the write is already under way when
                // this read ends. In the other case the whole write is finished before the
                // callback returns.
                run(darktable.get(), leftOpen ? "BEGIN IMMEDIATE" : "BEGIN");
                run(darktable.get(), "UPDATE images SET flags = 77 WHERE filename = 'street.JPG'");
                if (leftOpen)
                    commit = std::thread([&] {
                        // The commit has to come from another thread: this one must leave the
                        // callback first, and the reader then has to cope with a write that is
                        // still open.
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                        run(darktable.get(), "COMMIT");
                    });
                else
                    run(darktable.get(), "COMMIT");
            }
            return queried;
        });
        // A thread exists only in the case left open; joining an empty std::thread would throw.
        if (commit.joinable()) commit.join();
        ASSERT_TRUE(read) << read.error().message;
        // Exactly two runs: the first saw the value from before the write, the second the new one.
        // This also covers the unchecked results of run, since a failed update or commit would
        // leave no 77 to see.
        EXPECT_EQ(flagsSeen, (std::vector<std::int64_t>{DarktableTest::kImportedFlags, 77}));
    }
}

TEST(LibraryFiles, GivesUpWhenDarktableHoldsTheFileLongerThanTheBusyTimeout) {
    TemporaryDirectory dir;
    const auto library = makeSample(dir.path());
    auto darktable = openForWriting(library);
    // Held until the last line of the test, so no repeated read can succeed and the timeout has to
    // end the attempt.
    ASSERT_EQ(run(darktable.get(), "BEGIN EXCLUSIVE"), SQLITE_OK);
    std::vector<std::string> notices;
    // 1200 ms is what the expected message gives as "1.2 s", so the two must be changed together.
    LibraryOptions options = waiting(std::chrono::milliseconds(1200));
    options.waiting = [&](const std::string& notice) { notices.push_back(notice); };
    auto blocked = DarktableLibrarySource::open(library, {}, options);
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().kind, LibraryError::Kind::ReadFailed);
    // Every read made again met the write: the message tells whose, and what to do.
    EXPECT_EQ(blocked.error().message, library.string() + ": the library is locked by darktable (waited 1.2 s); try "
                                                          "again when darktable has finished writing");
    // One notice is expected for the whole wait, however many times the read is tried.
    EXPECT_EQ(notices, std::vector<std::string>{"Waiting for darktable to finish writing the library\u2026"});
    run(darktable.get(), "COMMIT");
}

TEST(LibraryFiles, ASelectionOfMoreFilmRollsThanOneQueryBindsReadsThemAll) {
    TemporaryDirectory dir;
    DarktableTest::LibraryBuilder builder(dir.path());
    Selection selection;
    // One transaction around all inserts; otherwise SQLite would commit each statement by itself,
    // which is slow for several thousand of them.
    builder.begin();
    const auto tag = builder.addTag("T");
    for (int roll = 0; roll < 1200; ++roll) {
        const std::string folder = "/photos/roll" + std::to_string(roll);
        DarktableTest::ImageSpec spec;
        spec.filmRoll = builder.addFilmRoll(folder);
        spec.filename = "p.jpg";
        const auto image = builder.addImage(spec);
        builder.tagImage(image, tag);
        // Key 3 is the description, which the source hands out as the photo's comments.
        builder.setMetadata(image, 3, "c" + std::to_string(roll));
        // Every second roll is chosen, 600 of 1200. With kRollsPerQuery at 500 that makes (600 +
        // 499) / 500 = 2 batches, of 500 and 100 rolls, and the 600 rolls left out show whether
        // the filter holds.
        if (roll % 2 == 0) selection.albums.push_back({folder, false});
    }
    builder.commit();
    auto source = DarktableLibrarySource::open(builder.libraryPath(), selection);
    ASSERT_TRUE(source) << source.error().message;
    ASSERT_EQ(source.value()->imageCount(), 600);
    // Each roll has one photo and the photos follow folder order, so index 599 comes from the
    // second batch and the other two from the first. Tags and descriptions have queries of their
    // own in each batch, hence both are checked.
    for (const std::uint32_t at : {0u, 299u, 599u}) {
        SCOPED_TRACE(at);
        EXPECT_EQ(source.value()->imageKeywordsAtIndex(at), std::vector<std::string>{"T"});
        EXPECT_TRUE(source.value()->imageCommentsAtIndex(at)->starts_with("c"));
    }
}

}  // namespace
