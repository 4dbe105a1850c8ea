// The library file: what is no library, where the usual one is, reading read-only, and living beside
// Shotwell's own writes.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <future>
#include <thread>

#include "Database.h"
#include "LibraryFixture.h"
#include "ShotwellLibrary/ShotwellLibrarySource.h"
#include "TestSupport/ChildProcess.h"
#include "TestSupport/Environment.h"
#include "TestSupport/Files.h"
#include "TestSupport/TemporaryDirectory.h"

namespace {

using namespace ShotwellLibrary;
using TestSupport::TemporaryDirectory;

// Tests opening and reading a library file on disk, mostly while a second SQLite connection writes
// to it in Shotwell's place. Most tests fill a sample library in a temporary directory, open it by
// path, and compare ratings, error messages or the file itself. The writing connection has no busy
// timeout, so a lock in its way shows at once as a failed statement. Where a test needs a lock to
// be held during a read, a thread or a child process holds or releases it, as the read blocks the
// test's own thread.
struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Connection = std::unique_ptr<sqlite3, SqliteCloser>;

// A connection of Shotwell's own kind: writing, without a busy timeout.
Connection openForWriting(const std::filesystem::path& path) {
    sqlite3* db = nullptr;
    // SQLite may hand out a handle even when opening fails, and that one has to be closed too, so
    // it is wrapped without looking at the result.
    sqlite3_open(path.c_str(), &db);
    return Connection(db);
}

std::filesystem::path makeSample(const TemporaryDirectory& dir, const std::filesystem::path& file) {
    ShotwellTest::LibraryWriter writer(file);
    ShotwellTest::fillSampleLibrary(writer, dir / "Pictures");
    return file;
}

LibraryOptions waiting(std::chrono::milliseconds busyTimeout) {
    LibraryOptions options;
    options.busyTimeout = busyTimeout;
    return options;
}

// The name's position serves as the record's index, which relies on namesOf listing the names in
// the source's order.
std::int32_t ratingOf(ShotwellLibrarySource& source, const std::string& name) {
    const auto names = ShotwellTest::namesOf(source);
    const auto found = std::find(names.begin(), names.end(), name);
    EXPECT_NE(found, names.end()) << name;
    return source.imageRatingAtIndex(static_cast<std::uint32_t>(found - names.begin()));
}

TEST(LibraryFile, FilesThatAreNoShotwellLibraryAreRefusedWithTheirPath) {
    TemporaryDirectory dir;
    TestSupport::writeFile(dir / "photo.jpg", "\xFF\xD8\xFF\xE0 this is no database at all, just bytes");
    {
        // A sound SQLite database that lacks Shotwell's tables. The block closes the connection
        // before the library is opened.
        auto other = openForWriting(dir / "other.db");
        sqlite3_exec(other.get(), "CREATE TABLE Notes (text TEXT)", nullptr, nullptr, nullptr);
    }
    // SQLite takes an empty file for a database without tables, so the complaint is the missing
    // VersionTable and not that it is no database.
    TestSupport::writeFile(dir / "empty.db", "");
    std::filesystem::create_directories(dir / "folder");
    struct Case {
        // named is the path the message must begin with. It differs from path for the folder,
        // where the message names the photo.db looked for inside it.
        std::filesystem::path path, named;
        LibraryError::Kind kind;
        std::string says;
    };
    const Case cases[] = {
        {dir / "photo.jpg", dir / "photo.jpg", LibraryError::Kind::NotALibrary, "not a Shotwell library (not a database)"},
        {dir / "other.db", dir / "other.db", LibraryError::Kind::NotALibrary, "not a Shotwell library (no VersionTable)"},
        {dir / "empty.db", dir / "empty.db", LibraryError::Kind::NotALibrary, "no VersionTable"},
        {dir / "missing.db", dir / "missing.db", LibraryError::Kind::CannotOpen, "No such file"},
        {dir / "folder", dir / "folder/photo.db", LibraryError::Kind::CannotOpen, "No such file"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.path.string());
        auto opened = Library::open(test.path);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().kind, test.kind);
        EXPECT_TRUE(opened.error().message.starts_with(test.named.string() + ": ")) << opened.error().message;
        EXPECT_NE(opened.error().message.find(test.says), std::string::npos) << opened.error().message;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.db")) << "opening must not create the file";
}

// "profile" holds data/photo.db and "data" holds photo.db directly, so the two folders take the
// two ways of finding the file.
TEST(LibraryFile, AFolderStandsForThePhotoDatabaseOfItsProfileOrInIt) {
    TemporaryDirectory dir;
    std::filesystem::create_directories(dir / "profile/data");
    std::filesystem::create_directories(dir / "data");
    makeSample(dir, dir / "profile/data/photo.db");
    makeSample(dir, dir / "data/photo.db");
    for (const auto& folder : {dir / "profile", dir / "data"}) {
        SCOPED_TRACE(folder.string());
        auto library = Library::open(folder);
        ASSERT_TRUE(library) << library.error().message;
        EXPECT_TRUE(library.value()->description().ends_with("data/photo.db")) << library.value()->description();
    }
}

// XDG_DATA_HOME is set, empty and unset in turn. Empty counts as unset, so the last two cases
// expect the same path below HOME.
TEST(LibraryFile, TheUsualLibraryIsWhereShotwellKeepsIt) {
    struct Case {
        std::optional<std::string> dataHome;
        std::string expected;
    };
    const Case cases[] = {
        {"/xdg/data", "/xdg/data/shotwell/data/photo.db"},
        {std::string(), "/home/someone/.local/share/shotwell/data/photo.db"},
        {std::nullopt, "/home/someone/.local/share/shotwell/data/photo.db"},
    };
    TestSupport::ScopedEnvironment home("HOME", std::string("/home/someone"));
    for (const auto& test : cases) {
        SCOPED_TRACE(test.expected);
        TestSupport::ScopedEnvironment dataHome("XDG_DATA_HOME", test.dataHome);
        EXPECT_EQ(defaultLibraryPath(), std::filesystem::path(test.expected));
    }
}

TEST(LibraryFile, ReadingLeavesTheFileAsItWas) {
    TemporaryDirectory dir;
    const auto path = makeSample(dir, dir / "photo.db");
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const auto bytes = TestSupport::readFile(path);
    {
        // The block ends the source and the library before the file is looked at again, so
        // anything written on closing would show as well.
        auto library = Library::open(path);
        ASSERT_TRUE(library) << library.error().message;
        ASSERT_TRUE(library.value()->albums());
        ASSERT_TRUE(library.value()->tags());
        ASSERT_TRUE(ShotwellLibrarySource::open(*library.value()));
    }
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(TestSupport::readFile(path), bytes);
    // The modification time would give away a write that put the same bytes back, which comparing
    // the contents cannot see.
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    for (const char* leftover : {"photo.db-journal", "photo.db-wal"})
        EXPECT_FALSE(std::filesystem::exists(dir / leftover)) << leftover;
}

// The library and the source stay open on purpose while the other connection writes: BEGIN
// EXCLUSIVE fails as long as another connection holds even a read lock.
TEST(LibraryFile, HoldsNoLockOnceReadSoShotwellCanWrite) {
    TemporaryDirectory dir;
    const auto path = makeSample(dir, dir / "photo.db");
    auto library = Library::open(path);
    ASSERT_TRUE(library) << library.error().message;
    auto source = ShotwellLibrarySource::open(*library.value());
    ASSERT_TRUE(source) << source.error().message;
    ASSERT_TRUE(library.value()->tags());

    auto shotwell = openForWriting(path);
    // No busy timeout: the write lock must be free now, not after a wait.
    ASSERT_EQ(sqlite3_exec(shotwell.get(), "BEGIN EXCLUSIVE; UPDATE PhotoTable SET rating = 1; COMMIT", nullptr,
                           nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(shotwell.get());
    // What was read stays what was read.
    EXPECT_EQ(ratingOf(*source.value(), "paris.jpg"), 4);
}

// The three statements try a change to the schema, to rows and to the file's header.
TEST(LibraryFile, TheConnectionWritesNothing) {
    TemporaryDirectory dir;
    const auto path = makeSample(dir, dir / "photo.db");
    auto database = openDatabase(path, waiting(std::chrono::milliseconds(0)));
    ASSERT_TRUE(database) << database.error().message;
    for (const char* write : {"CREATE TABLE Notes (text TEXT)", "UPDATE PhotoTable SET rating = 1", "PRAGMA user_version = 7"}) {
        SCOPED_TRACE(write);
        const auto written = database.value()->query(write, [](const Row&) {});
        ASSERT_FALSE(written);
        // SQLite's message for a refused write is "attempt to write a readonly database", which
        // tells this failure from a lock or a mistake in the SQL.
        EXPECT_NE(written.error().message.find("readonly"), std::string::npos) << written.error().message;
    }
}

// Shotwell sets no busy timeout, and stops when a write of its own fails: a reader's lock that a commit
// of Shotwell's met would end Shotwell in the middle of an import.
TEST(LibraryFile, NeverMakesAWriteOfShotwellsFailAndSeesOnlyWholeWrites) {
    TemporaryDirectory dir;
    const auto path = makeSample(dir, dir / "photo.db");
    auto shotwell = openForWriting(path);
    // The rating runs through 1 to 5 and differs between neighbouring rounds (round 4 writes 5,
    // round 5 writes 1), so a read that mixed two writes would show two ratings. A single
    // statement is a transaction of its own.
    const auto write = [&](int round) {
        const std::string sql = "UPDATE PhotoTable SET rating = " + std::to_string(round % 5 + 1);
        return sqlite3_exec(shotwell.get(), sql.c_str(), nullptr, nullptr, nullptr);
    };
    // Gives the photos one common rating before the reader starts, or a first read of the sample's
    // own ratings could pass for a mixed one.
    ASSERT_EQ(write(0), SQLITE_OK);
    // Only this flag is shared while both threads run. The reader alone fills its lists and the
    // count, and they are looked at after the join.
    std::atomic<bool> writing{true};
    std::vector<std::string> inconsistent, failedReads;
    int reads = 0;
    std::thread reader([&] {
        // The condition comes last, so there is at least one read even if the writes are over
        // before the thread gets going.
        do {
            auto source = ShotwellLibrarySource::open(path, {}, waiting(std::chrono::seconds(60)));
            ++reads;
            if (!source) {
                failedReads.push_back(source.error().message);
                // In a do loop this goes on to the condition, so failing reads still stop once the
                // writing ends.
                continue;
            }
            // Each write gives every photo the same rating; a read sees one write or the next.
            std::string ratings;
            for (std::int32_t i = 0; i < source.value()->imageCount(); ++i)
                ratings += std::to_string(source.value()->imageRatingAtIndex(static_cast<std::uint32_t>(i)));
            // "3333" holds nothing but its first character, while "3344" would be kept as
            // inconsistent.
            if (ratings.find_first_not_of(ratings.front()) != std::string::npos) inconsistent.push_back(ratings);
        } while (writing);
    });
    std::vector<std::string> failedWrites;
    for (int round = 1; round <= 200; ++round) {
        // The failure is noted and the loop goes on. Stopping the test here would leave the reader
        // thread running unjoined.
        if (write(round) != SQLITE_OK) failedWrites.push_back(sqlite3_errmsg(shotwell.get()));
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    writing = false;
    reader.join();
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(failedWrites.empty()) << failedWrites.size() << " writes failed, the first: " << failedWrites.front();
    EXPECT_TRUE(failedReads.empty()) << failedReads.front();
    EXPECT_TRUE(inconsistent.empty()) << inconsistent.front();
    EXPECT_GT(reads, 0);
}

// Tries two kinds of lock in turn, one that lets readers in and one that shuts them out, and each
// time expects the rating of the write that was under way.
TEST(LibraryFile, WaitsForAPendingWriteAndAShortOneThenSeesWhatTheyWrote) {
    TemporaryDirectory dir;
    const auto path = makeSample(dir, dir / "photo.db");
    auto shotwell = openForWriting(path);

    // A write that has not committed yet: the read waits for it to end and sees what it wrote.
    ASSERT_EQ(sqlite3_exec(shotwell.get(), "BEGIN IMMEDIATE; UPDATE PhotoTable SET rating = 1", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // BEGIN IMMEDIATE alone does not keep SQLite's readers out: a read that did not wait would
    // succeed with the old rating. The commit needs a thread of its own because the open below
    // blocks this one.
    std::thread commit([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        sqlite3_exec(shotwell.get(), "COMMIT", nullptr, nullptr, nullptr);
    });
    auto beside = ShotwellLibrarySource::open(path, {}, waiting(std::chrono::seconds(60)));
    // Joined before the assertion, which returns from the test when it fails, and destroying a
    // thread that is still joinable ends the program.
    commit.join();
    ASSERT_TRUE(beside) << beside.error().message;
    EXPECT_EQ(ratingOf(*beside.value(), "paris.jpg"), 1);

    // A writer that holds the file to itself for a moment, as Shotwell's commits do: the read waits
    // for it and sees what it wrote.
    std::promise<void> locked;
    std::thread writer([&] {
        sqlite3_exec(shotwell.get(), "BEGIN EXCLUSIVE; UPDATE PhotoTable SET rating = 2", nullptr, nullptr, nullptr);
        locked.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sqlite3_exec(shotwell.get(), "COMMIT", nullptr, nullptr, nullptr);
    });
    // Without this the read could be over before the lock is taken, and would see the 1 of the
    // first half. The open that follows relies on the default busy timeout to outlast the 300 ms.
    locked.get_future().wait();
    auto after = ShotwellLibrarySource::open(path);
    writer.join();
    ASSERT_TRUE(after) << after.error().message;
    EXPECT_EQ(ratingOf(*after.value(), "paris.jpg"), 2);
}

// Shotwell in a process of its own holds its write lock until released: the read waits, says so, and
// fails naming Shotwell's lock.
TEST(LibraryFile, ALockHeldLongerThanTheWaitFailsNamingShotwellsLock) {
    TemporaryDirectory dir;
    const auto path = makeSample(dir, dir / "photo.db");
    // The exit code tells how far the child came: 1 when it got no lock, 2 when its commit failed,
    // 0 when both went through.
    TestSupport::ChildProcess shotwell([&](TestSupport::ChildProcess& self) {
        auto writer = openForWriting(path);
        if (sqlite3_exec(writer.get(), "BEGIN EXCLUSIVE; UPDATE PhotoTable SET rating = 1", nullptr, nullptr, nullptr) !=
            SQLITE_OK)
            return 1;
        // Reported only once the lock is held, so the read below is sure to meet it.
        self.ready();
        self.waitForRelease();
        return sqlite3_exec(writer.get(), "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : 2;
    });
    ASSERT_TRUE(shotwell.waitUntilReady());
    std::vector<std::string> notices;
    // The 1500 ms come back in the expected message as "1.5 s".
    LibraryOptions options = waiting(std::chrono::milliseconds(1500));
    options.waiting = [&](const std::string& notice) { notices.push_back(notice); };
    auto blocked = ShotwellLibrarySource::open(path, {}, options);
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().kind, LibraryError::Kind::ReadFailed);
    EXPECT_EQ(blocked.error().message, path.string() + ": the library is locked by Shotwell (waited 1.5 s); try again "
                                                       "when Shotwell has finished writing");
    // One notice for the whole wait, not one for each new try.
    EXPECT_EQ(notices, std::vector<std::string>{"Waiting for Shotwell to finish writing the library\u2026"});
    // 0 means that the child's commit went through after the read had given up.
    EXPECT_EQ(shotwell.wait(), 0);
}

// The lock is held by a connection in the test's own process and no waiting callback is set. The
// lock is not released until the open has returned, so only the 100 ms timeout can end the wait.
TEST(LibraryFile, GivesUpOnALockHeldPastTheBusyTimeout) {
    TemporaryDirectory dir;
    const auto path = makeSample(dir, dir / "photo.db");
    auto shotwell = openForWriting(path);
    ASSERT_EQ(sqlite3_exec(shotwell.get(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    auto blocked = ShotwellLibrarySource::open(path, {}, waiting(std::chrono::milliseconds(100)));
    sqlite3_exec(shotwell.get(), "COMMIT", nullptr, nullptr, nullptr);
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().kind, LibraryError::Kind::ReadFailed);
    EXPECT_TRUE(blocked.error().message.starts_with(path.string() + ": ")) << blocked.error().message;
    EXPECT_NE(blocked.error().message.find("locked"), std::string::npos) << blocked.error().message;
}

}  // namespace
