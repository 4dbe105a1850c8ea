// The SQLite side: files that are no library, opening read-only, and living beside digiKam's own writes.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <fstream>

#include "Connection.h"
#include "DigikamLibrary/DigikamLibrarySource.h"
#include "LibraryFixture.h"
#include "LibraryTables.h"
#include "PhotoReader.h"
#include "SelectionResolver.h"
#include "SqliteConnection.h"
#include "TestSupport/Files.h"
#include "TestSupport/TemporaryDirectory.h"

namespace DigikamTest {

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
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};

std::unique_ptr<sqlite3, SqliteCloser> openForWriting(const std::filesystem::path& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    return std::unique_ptr<sqlite3, SqliteCloser>(db);
}

std::filesystem::path makeSampleFile(const TemporaryDirectory& dir) {
    const auto path = dir / "digikam4.db";
    DigikamTest::LibraryBuilder builder(DigikamTest::sqliteWriter(path), DigikamTest::Dialect::Sqlite);
    DigikamTest::fillSampleLibrary(builder, dir / "Pictures");
    return path;
}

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
        auto other = openForWriting(dir / "other.db");
        sqlite3_exec(other.get(), "CREATE TABLE Notes (text TEXT)", nullptr, nullptr, nullptr);
    }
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
        EXPECT_TRUE(opened.error().message.starts_with(test.path.string() + ": ")) << opened.error().message;
        EXPECT_NE(opened.error().message.find(test.says), std::string::npos) << opened.error().message;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.db")) << "opening must not create the file";
}

TEST(SqliteLibrary, AFolderStandsForTheDigikam4DatabaseInIt) {
    TemporaryDirectory dir;
    makeSampleFile(dir);
    auto source = DigikamLibrarySource::open(SqliteLocation{dir.path()}, {}, quietly());
    ASSERT_TRUE(source) << source.error().message;
    EXPECT_EQ(source.value()->imageCount(), 7);
}

TEST(SqliteLibrary, ReadingLeavesTheFileAsItWas) {
    TemporaryDirectory dir;
    const auto path = makeSampleFile(dir);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const auto bytes = TestSupport::readFile(path);
    {
        auto source = DigikamLibrarySource::open(SqliteLocation{path}, {}, quietly());
        ASSERT_TRUE(source) << source.error().message;
    }
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(TestSupport::readFile(path), bytes);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    for (const char* leftover : {"digikam4.db-journal", "digikam4.db-wal"})
        EXPECT_FALSE(std::filesystem::exists(dir / leftover)) << leftover;
}

TEST(SqliteLibrary, HoldsNoLockOnceOpenSoDigikamCanWrite) {
    TemporaryDirectory dir;
    const auto path = makeSampleFile(dir);
    auto library = Library::open(SqliteLocation{path}, quietly());
    ASSERT_TRUE(library) << library.error().message;
    auto source = DigikamLibrarySource::open(*library.value());
    ASSERT_TRUE(source) << source.error().message;

    auto digikam = openForWriting(path);
    // No busy timeout: the write lock must be free now, not after a wait.
    ASSERT_EQ(sqlite3_exec(digikam.get(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(digikam.get());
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
    auto beside = DigikamLibrarySource::open(SqliteLocation{path}, {}, quietly());
    ASSERT_TRUE(beside) << beside.error().message;
    EXPECT_EQ(beside.value()->imageRatingAtIndex(3), 4);
    sqlite3_exec(digikam.get(), "ROLLBACK", nullptr, nullptr, nullptr);

    // A writer holding the file exclusively for longer than the timeout.
    ASSERT_EQ(sqlite3_exec(digikam.get(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    const auto started = std::chrono::steady_clock::now();
    auto blocked = DigikamLibrarySource::open(SqliteLocation{path}, {}, quietly(std::chrono::milliseconds(200)));
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().kind, LibraryError::Kind::ReadFailed);
    EXPECT_NE(blocked.error().message.find("locked"), std::string::npos) << blocked.error().message;
    EXPECT_GE(waited, std::chrono::milliseconds(150));
    sqlite3_exec(digikam.get(), "COMMIT", nullptr, nullptr, nullptr);
}

// Counts the statements a read runs.
class CountingConnection final : public Connection {
public:
    explicit CountingConnection(std::unique_ptr<Connection> inner) : mInner(std::move(inner)) {}
    QueryResult query(std::string_view sql, std::span<const Parameter> parameters,
                      const std::function<void(const Row&)>& onRow) override {
        ++queries;
        return mInner->query(sql, parameters, onRow);
    }
    QueryResult beginRead() override { return mInner->beginRead(); }
    void endRead() override { mInner->endRead(); }
    int queries = 0;

private:
    std::unique_ptr<Connection> mInner;
};

TEST(SqliteLibrary, QueriesDoNotGrowWithThePhotosOnlyWithBatchesOfAlbums) {
    struct Case {
        int albums, photosPerAlbum;
        bool chooseEveryAlbum;
        int queries;
    };
    const int batches = static_cast<int>((1200 + kAlbumsPerQuery - 1) / kAlbumsPerQuery);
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
        counting.queries = 0;
        auto photos = readPhotos(counting, tables.value(), resolved.value(), "l.db", [](const std::string&) {});
        ASSERT_TRUE(photos) << photos.error().message;
        EXPECT_EQ(photos.value().size(), static_cast<std::size_t>(test.albums * test.photosPerAlbum));
        EXPECT_EQ(counting.queries, test.queries);
        EXPECT_EQ(photos.value().back().keywords, std::vector<std::string>{"T"});
        EXPECT_EQ(photos.value().back().comments, "c");
    }
}

}  // namespace
