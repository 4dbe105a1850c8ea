// The SQLite side: files that are no library, opening read-only, and living beside digiKam's own writes.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <thread>

#include "Connection.h"
#include "DigikamLibrary/DigikamLibrarySource.h"
#include "LibraryFixture.h"
#include "LibraryTables.h"
#include "PhotoReader.h"
#include "SelectionResolver.h"
#include "SqliteConnection.h"
#include "TestSupport/ChildProcess.h"
#include "TestSupport/Files.h"
#include "TestSupport/HeapWatch.h"
#include "TestSupport/TemporaryDirectory.h"

namespace DigikamTest {

// Both statics are made at the first call. The folder is declared first and so destroyed last,
// after the backend that works in it.
Backend& testBackend() {
    static TestSupport::TemporaryDirectory folder;
    static const auto backend = sqliteBackend(folder.path());
    return *backend;
}

}  // namespace DigikamTest

namespace {

using namespace DigikamLibrary;
using TestSupport::TemporaryDirectory;

struct SqliteCloser {
    // Closing also rolls back a transaction left open, so a test that returns early leaves no lock
    // behind. A null handle is accepted.
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};

// Creates the file if it is missing, which other.db and intact.db rely on. No busy timeout is set,
// so a statement that meets a lock fails at once instead of waiting.
std::unique_ptr<sqlite3, SqliteCloser> openForWriting(const std::filesystem::path& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    return std::unique_ptr<sqlite3, SqliteCloser>(db);
}

// The builder is destroyed on return, so the caller gets a file that its writer has let go of. The
// tests that pass a folder instead of a file depend on this file name.
std::filesystem::path makeSampleFile(const TemporaryDirectory& dir) {
    const auto path = dir / "digikam4.db";
    DigikamTest::LibraryBuilder builder(DigikamTest::sqliteWriter(path), DigikamTest::Dialect::Sqlite);
    DigikamTest::fillSampleLibrary(builder, dir / "Pictures");
    return path;
}

// Options that swallow warnings and leave the waiting notice unset. The 5 s default suits tests
// that expect no lock; those that do pass a shorter time.
LibraryOptions quietly(std::chrono::milliseconds busyTimeout = std::chrono::milliseconds(5000)) {
    LibraryOptions options;
    options.warn = [](const std::string&) {};
    options.busyTimeout = busyTimeout;
    return options;
}

TEST(SqliteLibrary, FilesThatAreNoDigikamLibraryAreRefusedWithTheirPath) {
    TemporaryDirectory dir;
    TestSupport::writeFile(dir / "photo.jpg", std::string("\xFF\xD8\xFF\xE0") + " this is no database at all, just bytes");
    {
        // The inner scope closes the database before the library opens it. It is sound SQLite, so
        // it can be refused for its content alone.
        auto other = openForWriting(dir / "other.db");
        sqlite3_exec(other.get(), "CREATE TABLE Notes (text TEXT)", nullptr, nullptr, nullptr);
    }
    // SQLite takes a file of zero bytes for an empty database, so the refusal comes from the
    // absent Settings table and not from the file format.
    TestSupport::writeFile(dir / "empty.db", "");
    struct Case {
        std::filesystem::path path;
        LibraryError::Kind kind;
        std::string says;
    };
    const Case cases[] = {
        {dir / "photo.jpg", LibraryError::Kind::NotALibrary, "not a database"},
        {dir / "other.db", LibraryError::Kind::NotALibrary, "no Settings table"},
        {dir / "empty.db", LibraryError::Kind::NotALibrary, "no Settings table"},
        {dir / "missing.db", LibraryError::Kind::CannotOpen, "No such file"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.path.string());
        auto opened = Library::open(SqliteLocation{test.path}, quietly());
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().kind, test.kind);
        // The path leads each message, so a user with several libraries can tell which one was
        // refused.
        EXPECT_TRUE(opened.error().message.starts_with(test.path.string() + ": ")) << opened.error().message;
        EXPECT_NE(opened.error().message.find(test.says), std::string::npos) << opened.error().message;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.db")) << "opening must not create the file";
}

TEST(SqliteLibrary, AFolderStandsForTheDigikam4DatabaseInIt) {
    TemporaryDirectory dir;
    makeSampleFile(dir);
    // The location holds the folder itself, and finding digikam4.db in it is left to the library.
    auto source = DigikamLibrarySource::open(SqliteLocation{dir.path()}, {}, quietly());
    ASSERT_TRUE(source) << source.error().message;
    EXPECT_EQ(source.value()->imageCount(), 7);
}

TEST(SqliteLibrary, ReadingLeavesTheFileAsItWas) {
    TemporaryDirectory dir;
    const auto path = makeSampleFile(dir);
    struct stat before {};
    // Taken after the builder has closed the file, so that the later comparison sees changes made
    // by reading alone.
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const auto bytes = TestSupport::readFile(path);
    {
        // The source is destroyed at the end of this scope, so anything written on closing would
        // show in the checks below too.
        auto source = DigikamLibrarySource::open(SqliteLocation{path}, {}, quietly());
        ASSERT_TRUE(source) << source.error().message;
    }
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(TestSupport::readFile(path), bytes);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    // Nanoseconds are compared as well, since a rewrite within the same second would leave tv_sec
    // equal.
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    for (const char* leftover : {"digikam4.db-journal", "digikam4.db-wal"})
        EXPECT_FALSE(std::filesystem::exists(dir / leftover)) << leftover;
}

TEST(SqliteLibrary, HoldsNoLockOnceOpenSoDigikamCanWrite) {
    TemporaryDirectory dir;
    const auto path = makeSampleFile(dir);
    // Library and source both stay alive to the end of the test, so the exclusive lock below is
    // asked for while the reader still has the file open.
    auto library = Library::open(SqliteLocation{path}, quietly());
    ASSERT_TRUE(library) << library.error().message;
    auto source = DigikamLibrarySource::open(*library.value());
    ASSERT_TRUE(source) << source.error().message;

    auto digikam = openForWriting(path);
    // No busy timeout: the write lock must be free now, not after a wait.
    ASSERT_EQ(sqlite3_exec(digikam.get(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(digikam.get());
    // Sets every rating to 1, which differs from the 4 that the source read at index 3. A source
    // that went back to the file would show it.
    sqlite3_exec(digikam.get(), "UPDATE ImageInformation SET rating = 1", nullptr, nullptr, nullptr);
    ASSERT_EQ(sqlite3_exec(digikam.get(), "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    // What was read stays what was read.
    EXPECT_EQ(source.value()->imageRatingAtIndex(3), 4);
}

TEST(SqliteLibrary, ReadsBesideAPendingWriteAndGivesUpAfterTheBusyTimeout) {
    TemporaryDirectory dir;
    const auto path = makeSampleFile(dir);
    auto digikam = openForWriting(path);

    // A write transaction that has not committed yet: readers still see the last committed state.
    ASSERT_EQ(sqlite3_exec(digikam.get(), "BEGIN IMMEDIATE; UPDATE ImageInformation SET rating = 1", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    // BEGIN IMMEDIATE takes a reserved lock, which in rollback journal mode still admits readers.
    // The changed rating is not in the file yet, so 4 is read and not 1.
    auto beside = DigikamLibrarySource::open(SqliteLocation{path}, {}, quietly());
    ASSERT_TRUE(beside) << beside.error().message;
    EXPECT_EQ(beside.value()->imageRatingAtIndex(3), 4);
    sqlite3_exec(digikam.get(), "ROLLBACK", nullptr, nullptr, nullptr);

    // A writer holding the file exclusively for longer than the timeout.
    ASSERT_EQ(sqlite3_exec(digikam.get(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto started = std::chrono::steady_clock::now();
    // BEGIN EXCLUSIVE shuts out readers as well. The lock is held by this same thread, so it
    // cannot be released during the wait and the 200 ms must run out.
    auto blocked = DigikamLibrarySource::open(SqliteLocation{path}, {}, quietly(std::chrono::milliseconds(200)));
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().kind, LibraryError::Kind::ReadFailed);
    EXPECT_NE(blocked.error().message.find("locked"), std::string::npos) << blocked.error().message;
    // A little under the 200 ms, to allow for coarse sleeps and timers. It shows that the reader
    // waited at all; there is no upper bound, as a loaded machine may take longer.
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    sqlite3_exec(digikam.get(), "COMMIT", nullptr, nullptr, nullptr);
}

// Another process that writes the library as digiKam's scan does: it takes the write lock, gives every
// photo one star and commits after hold, or once the test releases it.
TestSupport::ChildProcess writingDigikam(const std::filesystem::path& path, std::optional<std::chrono::seconds> hold) {
    // Path and hold are captured by value because the child runs on after this function has
    // returned. The result is its exit code: 0 when committed, 1 when the lock or the update
    // failed, 2 when the commit failed.
    return TestSupport::ChildProcess([path, hold](TestSupport::ChildProcess& self) {
        // Opened inside the child, since an SQLite connection must not be carried across a fork.
        auto digikam = openForWriting(path);
        if (sqlite3_exec(digikam.get(), "BEGIN EXCLUSIVE; UPDATE ImageInformation SET rating = 1", nullptr, nullptr,
                         nullptr) != SQLITE_OK)
            return 1;
        // Told only once the lock is held and the update is done, so after waitUntilReady() the
        // parent is sure to meet the lock.
        self.ready();
        if (hold)
            std::this_thread::sleep_for(*hold);
        else
            self.waitForRelease();
        return sqlite3_exec(digikam.get(), "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 2;
    });
}

TEST(SqliteLibrary, WaitsForAWriteOfDigikamsThatHoldsTheLockForSecondsAndSaysSo) {
    TemporaryDirectory dir;
    const auto path = makeSampleFile(dir);
    auto digikam = writingDigikam(path, std::chrono::seconds(12));
    ASSERT_TRUE(digikam.waitUntilReady());
    std::vector<std::string> notices;
    // Not quietly(), whose 5 s would run out before the 12 s of the hold. The default busy timeout
    // has to outlast that hold, and this test fails if it is cut below it.
    LibraryOptions options;
    options.warn = [](const std::string&) {};
    options.waiting = [&](const std::string& notice) { notices.push_back(notice); };
    auto source = DigikamLibrarySource::open(SqliteLocation{path}, {}, options);
    ASSERT_TRUE(source) << source.error().message;
    // What digiKam wrote is what is read.
    EXPECT_EQ(source.value()->imageRatingAtIndex(3), 1);
    // One notice for the whole wait, however often the lock is tried again.
    EXPECT_EQ(notices, std::vector<std::string>{"Waiting for digiKam to finish writing the library\u2026"});
    EXPECT_EQ(digikam.wait(), 0);
}

TEST(SqliteLibrary, ALockHeldLongerThanTheWaitFailsNamingDigikamsLock) {
    TemporaryDirectory dir;
    const auto path = makeSampleFile(dir);
    // With no hold time the child keeps the lock until it is released, so the 1.5 s run out
    // however slow the machine is.
    auto digikam = writingDigikam(path, std::nullopt);
    ASSERT_TRUE(digikam.waitUntilReady());
    std::vector<std::string> notices;
    LibraryOptions options = quietly(std::chrono::milliseconds(1500));
    options.waiting = [&](const std::string& notice) { notices.push_back(notice); };
    auto blocked = DigikamLibrarySource::open(SqliteLocation{path}, {}, options);
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().kind, LibraryError::Kind::ReadFailed);
    // The whole message is compared, including the 1500 ms written as "1.5 s".
    EXPECT_EQ(blocked.error().message, path.string() + ": the library is locked by digiKam (waited 1.5 s); try again "
                                                       "when digiKam has finished writing");
    // A wait that ends in failure has been announced once too.
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_EQ(digikam.wait(), 0);
}

// A WAL library in a folder its reader may not write: what digiKam leaves of its -wal and -shm files
// when it has closed the library (or stopped), read as a user without write rights.
TEST(SqliteLibrary, AWalLibraryInAFolderTheUserCannotWriteIsReadAsItIsOnDisk) {
    struct Case {
        const char* left;
        // Which of the two files are copied beside the database for this case.
        bool wal, shm;
        std::int32_t rating;  // of the photo digiKam's last write, kept in the -wal file, rated 1
        bool warned;
    };
    // The last write can be read only with both files there: the -shm file indexes the -wal file
    // and cannot be created in a folder without write permission. With the -wal file alone the
    // reader falls back to the database file, rated 4, and warns of the write it leaves out.
    const Case cases[] = {
        {"the -wal and -shm files", true, true, 1, false},
        {"the -shm file", false, true, 4, false},
        {"neither", false, false, 4, false},
        {"the -wal file with a write in it", true, false, 4, true},
    };
    TemporaryDirectory dir;
    const auto made = makeSampleFile(dir);
    {
        // Read once beforehand, as the user the test runs as: what libraries the reader loads are loaded.
        auto plain = DigikamLibrarySource::open(SqliteLocation{made}, {}, quietly());
        ASSERT_TRUE(plain) << plain.error().message;
        // Fixes the value the database file holds. Below, a 4 means the file alone was read and a
        // 1 means the -wal file was read with it.
        ASSERT_EQ(plain.value()->imageRatingAtIndex(3), 4);
    }
    // Must stay open through the whole loop: when the last connection closes, SQLite moves the
    // -wal file's content into the database and deletes both side files, leaving nothing to copy.
    auto digikam = openForWriting(made);
    // The order matters. The truncating checkpoint leaves the database file complete at rating 4
    // and the -wal file empty; the update after it then stays in the -wal file, because automatic
    // checkpoints are off.
    ASSERT_EQ(sqlite3_exec(digikam.get(),
                           "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; PRAGMA wal_checkpoint(TRUNCATE);"
                           " UPDATE ImageInformation SET rating = 1",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(digikam.get());
    namespace fs = std::filesystem;
    // Lets other users pass through the temporary folder, since the child that reads may run as
    // another user than the one who made it.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string("left: ") + test.left);
        // Gives each case a folder of its own: wal-ws, wal-s, wal- and wal-w, in the order of the
        // cases.
        const fs::path folder = dir / (std::string("wal-") + (test.wal ? "w" : "") + (test.shm ? "s" : ""));
        fs::create_directory(folder);
        // Copied while digiKam has the library open, as a stopped digiKam leaves it.
        fs::copy_file(made, folder / "digikam4.db");
        if (test.wal) fs::copy_file(made.string() + "-wal", folder / "digikam4.db-wal");
        if (test.shm) fs::copy_file(made.string() + "-shm", folder / "digikam4.db-shm");
        for (const auto& entry : fs::directory_iterator(folder))
            fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        // Write permission goes last, after the files have been copied in.
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

        // A process of its own, because giving up root is meant for the reader alone: the test
        // still needs its rights to build the next folder and to clean up. Capturing by reference
        // works since the child is waited for within the same round.
        TestSupport::ChildProcess reader([&](TestSupport::ChildProcess& self) {
            // Root ignores permission bits, so without this a run as root would find the folder
            // writable and test nothing. An empty string means it worked; otherwise it holds the
            // reason.
            if (const std::string dropped = TestSupport::dropRoot(); !dropped.empty()) {
                self.tell(dropped);
                return 1;
            }
            // Checks the premise of the test after the change of user, so that a folder still
            // writable is reported as such and not as a wrong rating.
            if (::access(folder.c_str(), W_OK) == 0) {
                self.tell("the folder is writable");
                return 1;
            }
            int warnings = 0;
            LibraryOptions options;
            // Counts warnings that mention the -wal file; the comparison adds 1 or 0. Other
            // warnings do not disturb the result.
            options.warn = [&](const std::string& warning) { warnings += warning.find("-wal") != std::string::npos; };
            auto source = DigikamLibrarySource::open(SqliteLocation{folder}, {}, options);
            if (!source) {
                self.tell(source.error().message);
                return 1;
            }
            // Variables changed in the child do not reach the parent, so the findings travel as
            // one line of text, such as "7 photos, rated 1, 0 warnings".
            self.tell(std::to_string(source.value()->imageCount()) + " photos, rated " +
                      std::to_string(source.value()->imageRatingAtIndex(3)) + ", " + std::to_string(warnings) +
                      " warnings");
            return 0;
        });
        EXPECT_EQ(reader.wait(), 0) << reader.heard();
        EXPECT_EQ(reader.heard(), "7 photos, rated " + std::to_string(test.rating) + ", " + (test.warned ? "1" : "0") +
                                      " warnings");
        // Gives the owner write permission back, without which the files in the folder could not
        // be deleted with the temporary directory.
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add);
    }
}

// Counts the statements a read runs.
class CountingConnection final : public Connection {
public:
    explicit CountingConnection(std::unique_ptr<Connection> inner) : mInner(std::move(inner)) {}
    QueryResult query(std::string_view sql, std::span<const Parameter> parameters,
                      const std::function<void(const Row&)>& onRow) override {
        // Counted at the call, so a failing statement counts too. beginRead() and endRead() are
        // passed on uncounted.
        ++queries;
        return mInner->query(sql, parameters, onRow);
    }
    std::string_view tableListing() const override { return mInner->tableListing(); }
    QueryResult beginRead() override { return mInner->beginRead(); }
    void endRead() override { mInner->endRead(); }
    int queries = 0;

private:
    std::unique_ptr<Connection> mInner;
};

TEST(SqliteLibrary, QueriesDoNotGrowWithThePhotosOnlyWithBatchesOfAlbums) {
    struct Case {
        int albums, photosPerAlbum;
        // When true the selection stays empty, which stands for the whole library; otherwise each
        // album is listed by its path.
        bool chooseEveryAlbum;
        int queries;
    };
    // Division rounded up, so a last batch that is not full counts as well. With 500 albums per
    // query it would be 1699 / 500 = 3.
    const int batches = static_cast<int>((1200 + kAlbumsPerQuery - 1) / kAlbumsPerQuery);
    // Three statements per batch of listed albums. 2 photos and 2000 photos cost the same, 1200
    // listed albums cost three for each batch, and the same 1200 read as a whole library need no
    // batches.
    const Case cases[] = {
        {2, 1, false, 3},
        {40, 50, false, 3},
        {1200, 1, false, 3 * batches},
        {1200, 1, true, 3},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::to_string(test.albums) + " albums of " + std::to_string(test.photosPerAlbum));
        TemporaryDirectory dir;
        Selection selection;
        {
            DigikamTest::LibraryBuilder builder(DigikamTest::sqliteWriter(dir / "l.db"), DigikamTest::Dialect::Sqlite);
            builder.writer().begin();
            const auto root = builder.addRoot("P", DigikamTest::pathIdentifier(dir.path()), "/");
            const auto tag = builder.addTag(0, "T");
            for (int a = 0; a < test.albums; ++a) {
                const std::string path = "/album" + std::to_string(a);
                const auto album = builder.addAlbum(root, path);
                if (!test.chooseEveryAlbum) selection.albums.push_back({path, false});
                for (int p = 0; p < test.photosPerAlbum; ++p) {
                    DigikamTest::PhotoSpec spec;
                    spec.album = album;
                    spec.name = std::to_string(p) + ".jpg";
                    const auto photo = builder.addPhoto(spec);
                    // Each photo gets a tag and a comment, so that reading them has rows to fetch
                    // for every photo and a query per photo would show in the count.
                    builder.tagPhoto(photo, tag);
                    builder.addComment(photo, 1, "x-default", "c");
                }
            }
            builder.writer().commit();
        }
        auto inner = openSqlite(dir / "l.db", std::chrono::milliseconds(1000));
        ASSERT_TRUE(inner) << inner.error().message;
        CountingConnection counting(std::move(inner.value()));
        auto tables = readLibraryTables(counting, "l.db", {}, [](const std::string&) {});
        ASSERT_TRUE(tables) << tables.error().message;
        auto resolved = resolveSelection(tables.value(), selection, "l.db");
        ASSERT_TRUE(resolved) << resolved.error().message;
        // The tables were read through the same connection; starting again from zero leaves the
        // statements of readPhotos() alone in the count.
        counting.queries = 0;
        auto photos = readPhotos(counting, tables.value(), resolved.value(), "l.db", [](const std::string&) {});
        ASSERT_TRUE(photos) << photos.error().message;
        EXPECT_EQ(photos.value().size(), static_cast<std::size_t>(test.albums * test.photosPerAlbum));
        EXPECT_EQ(counting.queries, test.queries);
        // The last photo stands for the end of the list: its keyword and comment must have reached
        // it although they were not asked for photo by photo.
        EXPECT_EQ(photos.value().back().keywords, std::vector<std::string>{"T"});
        EXPECT_EQ(photos.value().back().comments, "c");
    }
}

// A library holding one chain of tags, each below the one before, and beside it two that loop.
struct TagChain {
    std::filesystem::path file;
    std::vector<std::int64_t> chain;  // from the top down
    // Ids of the looping tags: first and second are each other's parent, and self is its own.
    std::int64_t first = 0, second = 0, self = 0;
};

TagChain makeTagChain(const TemporaryDirectory& dir, std::size_t length) {
    TagChain made{dir / ("chain" + std::to_string(length) + ".db"), {}};
    DigikamTest::LibraryBuilder builder(DigikamTest::sqliteWriter(made.file), DigikamTest::Dialect::Sqlite);
    // digiKam's triggers keep every tag's ancestors in TagsTree, which the reader does not read: for
    // a chain that table would grow with the square of its length.
    for (const char* trigger : {"insert_tagstree", "move_tagstree"})
        builder.writer().execute(std::string("DROP TRIGGER ") + trigger);
    builder.writer().begin();
    builder.addRoot("P", DigikamTest::pathIdentifier(dir.path()), "/");
    // Each tag hangs below the one added before it, and parent 0 makes t0 a top tag. A length of 3
    // gives t0, t1 below t0, and t2 below t1.
    for (std::size_t depth = 0; depth < length; ++depth)
        made.chain.push_back(builder.addTag(made.chain.empty() ? 0 : made.chain.back(), "t" + std::to_string(depth)));
    made.first = builder.addTag(0, "first");
    made.second = builder.addTag(made.first, "second");
    // A loop can be closed only afterwards, since second needs the id of first before first can
    // point back to it.
    builder.writer().execute("UPDATE Tags SET pid = ? WHERE id = ?", {made.second, made.first});
    made.self = builder.addTag(0, "self");
    builder.writer().execute("UPDATE Tags SET pid = id WHERE id = ?", {made.self});
    builder.writer().commit();
    return made;
}

TEST(SqliteLibrary, TagPathsAreBuiltInStepsThatGrowWithTheTagsAndStopAtTheDepthBound) {
    TemporaryDirectory dir;
    std::size_t allocations[2] = {};
    // The second chain is twice as long, so the ratio of the two counts shows how the work grows.
    // The bound at the end allows a factor of 2.5, between the 2 of linear growth and the 4 of
    // quadratic.
    const std::size_t lengths[2] = {10'000, 20'000};
    for (std::size_t run = 0; run < 2; ++run) {
        SCOPED_TRACE(lengths[run]);
        const TagChain made = makeTagChain(dir, lengths[run]);
        auto connection = openSqlite(made.file, std::chrono::milliseconds(1000));
        ASSERT_TRUE(connection) << connection.error().message;
        std::vector<std::string> warnings;
        // An optional, so that the result can be made inside the counted scope and still be
        // examined after it.
        std::optional<Result<LibraryTables>> tables;
        {
            TestSupport::AllocationCounter counter;
            tables.emplace(readLibraryTables(*connection.value(), "chain.db", {},
                                             [&](const std::string& warning) { warnings.push_back(warning); }));
            // Taken right after the read, before the checks below make allocations of their own.
            allocations[run] = counter.count();
        }
        ASSERT_TRUE(*tables) << tables->error().message;
        const LibraryTables& read = tables->value();

        // Down to the bound each tag's path names the chain above it; below it the tags are left out.
        std::string path;
        for (std::size_t depth = 0; depth < made.chain.size(); ++depth) {
            const auto at = read.tagAt.find(made.chain[depth]);
            // The tags t0 to t255 are kept, and t256 is the first left out.
            if (depth >= kMaxTagDepth) {
                EXPECT_EQ(at, read.tagAt.end()) << depth;
                continue;
            }
            // Grows with the loop, so each step has the expected path ready: t0, then t0/t1, then
            // t0/t1/t2.
            path += (path.empty() ? "t" : "/t") + std::to_string(depth);
            ASSERT_NE(at, read.tagAt.end()) << depth;
            EXPECT_EQ(read.tags[at->second].path, path);
        }
        // A single warning covers all the tags left out: 10000 - 256 = 9744 in the first run and
        // 19744 in the second. The loops add no warning.
        EXPECT_EQ(warnings, std::vector<std::string>{"chain.db: " + std::to_string(lengths[run] - kMaxTagDepth) +
                                                     " tags lie more than 256 levels deep and are left out, the first "
                                                     "named \"t256\""});
        // A loop is cut where it comes back.
        EXPECT_EQ(read.tags[read.tagAt.at(made.self)].path, "self");
        // The parent of first is second, whose parent is first again. The path is cut there, which
        // makes second the top and gives "second/first" for first.
        EXPECT_EQ(read.tags[read.tagAt.at(made.second)].path, "second");
        EXPECT_EQ(read.tags[read.tagAt.at(made.first)].path, "second/first");
    }
    // Twice the tags take about twice the steps, where building each path from its whole chain took four times.
    EXPECT_LT(allocations[1], allocations[0] * 5 / 2) << allocations[0] << " then " << allocations[1];
}

// Counts the rows "SELECT v FROM T" answers on file, or tells why it stopped.
Result<std::int64_t> rowsOfT(const std::filesystem::path& file) {
    // Uses the connection directly, as a file with nothing but the table T would be refused as a
    // library.
    auto connection = openSqlite(file, std::chrono::milliseconds(1000));
    if (!connection) return connection.error();
    std::int64_t rows = 0;
    const auto read = connection.value()->query("SELECT v FROM T", {}, [&](const Row&) { ++rows; });
    // Rows counted before the failure are dropped, and the connection's message is passed on
    // unchanged for the test to compare.
    if (!read) return LibraryError{LibraryError::Kind::ReadFailed, read.error().message};
    return rows;
}

TEST(SqliteLibrary, AFileWhosePagesRepeatTheirRowsIsStoppedAtWhatItsSizeCanHold) {
    TemporaryDirectory dir;
    constexpr std::size_t kPage = 4096;
    {
        auto db = openForWriting(dir / "intact.db");
        ASSERT_EQ(sqlite3_exec(db.get(),
                               "PRAGMA page_size = 4096; CREATE TABLE T (v INTEGER); WITH RECURSIVE n(i) AS"
                               " (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) INSERT INTO T SELECT 1 FROM n",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
    }
    // The counterpart to the damaged file: 100000 real rows must pass, so the limit does not stop
    // an intact table with very short rows.
    auto intact = rowsOfT(dir / "intact.db");
    ASSERT_TRUE(intact) << intact.error().message;
    EXPECT_EQ(intact.value(), 100000);

    // The table's root (page 2) is made to lead to its first leaf (page 3) from every entry, and the
    // file is cut after that leaf: three pages that answer the leaf's rows once per entry of the root.
    std::string bytes = TestSupport::readFile(dir / "intact.db").value_or("");
    ASSERT_GT(bytes.size(), 3 * kPage);
    // Through unsigned char, since a byte of 0x80 or more could turn negative as a plain char and
    // spoil the shifts below.
    auto byteAt = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    // Page numbers are four bytes with the highest first, so page 3 is written as 0, 0, 0, 3.
    auto putPage3At = [&](std::size_t at) {
        for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(i == 3 ? 3 : 0);
    };
    // Pages are numbered from 1, so page 2 starts one page size into the file.
    const std::size_t root = kPage;
    ASSERT_EQ(byteAt(root), 0x05) << "the root is an interior page of a table";
    // The number of cells, two bytes with the higher first, at offset 3 of the page header. The
    // bytes 1 and 44 would mean 300.
    const std::size_t entries = byteAt(root + 3) << 8 | byteAt(root + 4);
    ASSERT_GT(entries, 100u);
    // The rightmost child has its place in the page header and not in a cell, so it is redirected
    // separately.
    putPage3At(root + 8);
    // After the 12-byte header comes an array of two-byte cell offsets, counted from the start of
    // the page. Each cell begins with the number of its left child page, which is what gets
    // overwritten.
    for (std::size_t i = 0; i < entries; ++i) putPage3At(root + (byteAt(root + 12 + 2 * i) << 8 | byteAt(root + 13 + 2 * i)));
    putPage3At(28);  // the file's page count
    // Three pages of 4096 bytes make the 12288 bytes named in the expected message.
    TestSupport::writeFile(dir / "damaged.db", bytes.substr(0, 3 * kPage));

    auto damaged = rowsOfT(dir / "damaged.db");
    // If the read succeeds after all, the output shows how many repeated rows came through.
    ASSERT_FALSE(damaged) << damaged.value() << " rows";
    EXPECT_EQ(damaged.error().message, "the library answers more rows than its 12288 bytes can hold; the file is damaged");
}

}  // namespace
