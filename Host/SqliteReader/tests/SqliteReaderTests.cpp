// The reader's own answers, for a locking and a lock-free database alike: statements with parameters,
// attached files, what fails and how, and how waits are told.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "SqliteReader/Database.h"
#include "TestSupport/Files.h"
#include "TestSupport/TemporaryDirectory.h"

namespace {

using namespace SqliteReader;
using TestSupport::TemporaryDirectory;

// Runs sql on the file at path through SQLite itself, creating the file when it is absent. The
// statement is checked with EXPECT, not ASSERT, so the connection is still closed when it fails.
// An ASSERT here leaves only this helper, and the calling test goes on.
void make(const std::filesystem::path& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// The application name set here comes back in error messages: the half-written file test expects
// "the test" twice in its text.
Options readingAs(bool lockFree) {
    Options options;
    options.application = "the test";
    options.patience = std::chrono::milliseconds(0);
    options.lockFree = lockFree;
    return options;
}

TEST(SqliteReader, BothWaysReadTheFileAndItsAttachedOnesWithParameters) {
    TemporaryDirectory dir;
    // Row 2 has a NULL name, so the read below must tell a missing text from an empty one. In the
    // next file the doubled quote is SQL escaping; the stored note is two's note.
    make(dir / "main.db", "CREATE TABLE t (id INTEGER, name TEXT); INSERT INTO t VALUES (1, 'one'), (2, NULL)");
    make(dir / "other.db", "CREATE TABLE u (id INTEGER, note TEXT); INSERT INTO u VALUES (2, 'two''s note')");
    TestSupport::writeFile(dir / "bytes.db", "these bytes are no database, as the header tells at once........");
    for (const bool lockFree : {false, true}) {
        SCOPED_TRACE(lockFree ? "lock-free" : "locking");
        auto database = open(dir / "main.db", readingAs(lockFree));
        ASSERT_TRUE(database) << database.error().message;
        ASSERT_TRUE(database.value()->attach(dir / "other.db", "other"));
        // A refused attach must leave the connection usable: the reads below run on the same
        // database, with "other" still attached.
        const auto notOne = database.value()->attach(dir / "bytes.db", "bytes");
        ASSERT_FALSE(notOne);
        EXPECT_EQ(notOne.error().kind, QueryError::Kind::NotADatabase) << notOne.error().message;

        std::vector<std::string> seen;
        // Bound to the question marks in order. The apostrophe stands single here, since a bound
        // value is not parsed as SQL.
        const Parameter parameters[] = {std::int64_t{2}, std::string("two's note")};
        const auto read = database.value()->read([&](Statements& statements) {
            // Only id 2 is in both tables, so the join gives one row: 2, NULL, two's note. The
            // query's result is returned through the lambda, so its failure shows up in read.
            return statements.query("SELECT t.id, t.name, u.note FROM main.t JOIN other.u USING (id)"
                                    " WHERE t.id = ? AND u.note = ?",
                                    parameters, [&](const Row& row) {
                                        seen.push_back(std::to_string(row.integer(0).value_or(-1)) + " " +
                                                       std::string(row.text(1).value_or("NULL")) + " " +
                                                       std::string(row.text(2).value_or("NULL")));
                                    });
        });
        ASSERT_TRUE(read) << read.error().message;
        EXPECT_EQ(seen, std::vector<std::string>{"2 NULL two's note"});

        const auto missing = database.value()->query("SELECT * FROM nowhere", [](const Row&) {});
        ASSERT_FALSE(missing);
        EXPECT_EQ(missing.error().kind, QueryError::Kind::NoSuchTable);
        // The table exists and the values fit its columns, so the refusal cannot come from a
        // mistake in the statement.
        const auto written = database.value()->query("INSERT INTO t VALUES (3, 'three')", [](const Row&) {});
        EXPECT_FALSE(written) << "the file must never be written";
    }
}

TEST(SqliteReader, OnlyALockingDatabaseHoldsASnapshotOfItsOwn) {
    TemporaryDirectory dir;
    make(dir / "main.db", "CREATE TABLE t (id INTEGER)");
    for (const bool lockFree : {false, true}) {
        SCOPED_TRACE(lockFree ? "lock-free" : "locking");
        auto database = open(dir / "main.db", readingAs(lockFree));
        ASSERT_TRUE(database) << database.error().message;
        // Declared after database, so it is destroyed before the database it refers to.
        Database::Snapshot snapshot(*database.value());
        EXPECT_EQ(snapshot.begin().ok(), !lockFree);
    }
}

TEST(SqliteReader, WaitsAreToldToATenthOfASecond) {
    // Rounded to the nearest tenth, with a zero decimal dropped: 1249 ms is 12.49 tenths and gives
    // 1.2, while 1950 ms is 19.5 tenths, goes up to 20 and reads as 2.
    const std::pair<int, const char*> cases[] = {
        {0, "waited 0 s"}, {60000, "waited 60 s"}, {1500, "waited 1.5 s"}, {1249, "waited 1.2 s"}, {1950, "waited 2 s"}};
    for (const auto& [milliseconds, text] : cases)
        EXPECT_EQ(waitedText(std::chrono::milliseconds(milliseconds)), text) << milliseconds;
}

// The number of rows of t that a read of path sees, or its error.
Foundation::Result<std::int64_t, QueryError> rowsOf(const std::filesystem::path& path, bool lockFree) {
    auto database = open(path, readingAs(lockFree));
    // A failed open is passed on as Other with its message only, while a failed read below keeps
    // its own kind. A caller that sees a more telling kind knows the read refused, not the open.
    if (!database) return QueryError{QueryError::Kind::Other, database.error().message};
    std::int64_t rows = -1;
    const auto read = database.value()->read([&](Statements& statements) {
        return statements.query("SELECT count(*) FROM t", [&](const Row& row) { rows = row.integer(0).value_or(-1); });
    });
    if (!read) return read.error();
    return rows;
}

// An application that stops in the middle of a write, after its changes spilled from its cache into the
// file: the file holds part of the write, its journal what undoes it.
void stopInTheMiddleOfAWrite(const std::filesystem::path& path) {
    // The write runs in a child process, which ends with its transaction open and its connection
    // unclosed. The child opens the database itself, because an SQLite connection must not be
    // carried across a fork.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) ::_exit(1);
        // Each row holds 400 hex digits, so 2000 rows come to some 800,000 bytes. A cache of one
        // page cannot hold that, and SQLite must write changed pages to the file before any
        // commit.
        const int done = sqlite3_exec(db,
                                      "PRAGMA cache_size = 1; BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                                      "SELECT i + 1 FROM n WHERE i < 2000) INSERT INTO t SELECT i, hex(randomblob(200)) "
                                      "FROM n",
                                      nullptr, nullptr, nullptr);
        ::_exit(done == SQLITE_OK ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Exit status 1 means the child could not open the file, 2 that its SQL failed. In either case
    // there is no half-written file to test.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Without a journal that has content, the file would pass for a finished one and the refusals
    // would prove nothing.
    ASSERT_TRUE(std::filesystem::file_size(path.string() + "-journal") > 0);
}

TEST(SqliteReader, EitherWayAFileThatAWriteCutShortLeftHalfWrittenIsRefused) {
    TemporaryDirectory dir;
    const auto path = dir / "library.db";
    make(path, "CREATE TABLE t (id INTEGER, name TEXT); INSERT INTO t VALUES (1, 'one'), (2, 'two')");
    stopInTheMiddleOfAWrite(path);
    const std::string unfinished =
        "library.db-journal holds a write that the test did not finish; open the library in the test once, "
        "which completes or undoes it, then try again";
    // A read-only open cannot undo the write, and a read as the file holds it would see part of it.
    const auto locking = rowsOf(path, false);
    ASSERT_FALSE(locking) << "read " << locking.value() << " rows of a half-written file";
    // The locking way puts the full path before the message; the lock-free way below gives the
    // message alone.
    EXPECT_EQ(locking.error().message, path.string() + ": " + unfinished);
    const auto halfWritten = rowsOf(path, true);
    ASSERT_FALSE(halfWritten) << "read " << halfWritten.value() << " rows of a half-written file";
    EXPECT_EQ(halfWritten.error().kind, QueryError::Kind::Unfinished);
    EXPECT_EQ(halfWritten.error().message, unfinished);
    // Opened by its application, SQLite undoes the write; the file then reads as it was.
    make(path, "SELECT count(*) FROM t");
    // The SELECT just above matters: opening alone does not touch the file, and the first read is
    // what makes SQLite roll the journal back. Two rows remain, none of the 2000.
    const auto undone = rowsOf(path, true);
    ASSERT_TRUE(undone) << undone.error().message;
    EXPECT_EQ(undone.value(), 2);
}

TEST(SqliteReader, AWalLibraryIsReadWithItsNewestChangesEitherWay) {
    TemporaryDirectory dir;
    const auto path = dir / "library.db";
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &writer), SQLITE_OK);
    // The application keeps the library open: its commits stay in the -wal file.
    ASSERT_EQ(sqlite3_exec(writer,
                           "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; CREATE TABLE t (id INTEGER);"
                           "INSERT INTO t VALUES (1), (2), (3)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    for (const bool lockFree : {false, true}) {
        SCOPED_TRACE(lockFree ? "lock-free" : "locking");
        const auto rows = rowsOf(path, lockFree);
        ASSERT_TRUE(rows) << rows.error().message;
        EXPECT_EQ(rows.value(), 3);
    }
    // Reading held back no write of the application's.
    EXPECT_EQ(sqlite3_exec(writer, "INSERT INTO t VALUES (4)", nullptr, nullptr, nullptr), SQLITE_OK);
    // Closed only now, because closing the last connection moves the -wal contents into the
    // database and deletes the -wal file, leaving nothing there for the loop to test.
    sqlite3_close(writer);
}

}  // namespace
