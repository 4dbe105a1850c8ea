// Reading a digiKam library through DigikamLibrarySource as an export does: open, then every operation
// for every photo. Libraries of 10,000 and 100,000 photos are made once per run from digiKam's shipped
// schema, as an SQLite file and on a private MariaDB server.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include "DigikamLibrary/DigikamLibrarySource.h"
#include "LibraryBench.h"
#include "LibraryWriter.h"
#include "TestServer.h"

namespace {

using namespace DigikamLibrary;

// The album loop, the album ids and the folder names below all rest on this number. Photo p goes
// to album p / 100 + 1, so p = 250 lands in album 3.
constexpr int kPhotosPerAlbum = 100;
// Tag ids run from 1 to this number, and the tag picks below wrap at it, so each tagged photo
// names a tag that exists.
constexpr int kTags = 200;

// A library shaped like a real one: albums of a hundred photos, three tags, a title and a comment each.
void fill(DigikamTest::DatabaseWriter& writer, int photos) {
    using DigikamTest::Stored;
    writer.begin();
    writer.insert("AlbumRoots", {"id", "label", "status", "type", "identifier", "specificPath"},
                  {{std::int64_t{1}, "Pictures", std::int64_t{0}, std::int64_t{1}, "volumeid:?path=/bench/Pictures", "/"}});
    std::vector<std::vector<Stored>> albums, tags, images, information, imageTags, comments;
    // Rounds up, so that a last, partly filled album still gets its row: 10,000 photos make 100
    // albums, 150 would make 2. Fifty albums share a year folder.
    for (int a = 0; a * kPhotosPerAlbum < photos; ++a)
        albums.push_back({std::int64_t{a + 1}, std::int64_t{1}, "/" + std::to_string(2000 + a / 50) + "/Album " + std::to_string(a)});
    // The first ten tags are roots with parent 0; the others hang below one of those ten. For t =
    // 23 the tag has id 24 and parent id 4. Roots come first in the list, so a parent's row stands
    // before its children's.
    for (int t = 0; t < kTags; ++t) tags.push_back({std::int64_t{t + 1}, std::int64_t{t < 10 ? 0 : t % 10 + 1}, "Tag " + std::to_string(t)});
    for (int p = 0; p < photos; ++p) {
        const std::int64_t id = p + 1;
        images.push_back({id, std::int64_t{p / kPhotosPerAlbum + 1}, "IMG_" + std::to_string(p) + ".jpg", std::int64_t{1},
                          std::int64_t{1}, "2024-05-01T12:00:00", std::int64_t{4000000}});
        // Ratings run through -1 to 4 and orientations through 1 to 8, both by the photo's number,
        // so every run has the same mix.
        information.push_back({id, std::int64_t{p % 6 - 1}, "2024-05-01T10:00:00", std::int64_t{1 + p % 8},
                               std::int64_t{6000}, std::int64_t{4000}, "JPG"});
        // The three picks lie 0, 13 and 26 steps from p * 7, which stay apart modulo 200, so no
        // photo gets one tag twice. For p = 30 they are 210, 223 and 236, which wrap to the ids
        // 11, 24 and 37.
        for (int k = 0; k < 3; ++k) imageTags.push_back({id, std::int64_t{(p * 7 + k * 13) % kTags + 1}});
        // Two rows a photo need ids that never meet: the title takes the even id * 2, the comment
        // the odd id after it. Photo 1 has 2 and 3, photo 2 has 4 and 5.
        comments.push_back({id * 2, id, std::int64_t{3}, "x-default", "", "Title of photo " + std::to_string(p)});
        comments.push_back({id * 2 + 1, id, std::int64_t{1}, "x-default", "", "A comment on photo " + std::to_string(p)});
    }
    // Rows go in table by table, with albums and tags ahead of the images and links that name
    // their ids.
    writer.insert("Albums", {"id", "albumRoot", "relativePath"}, albums);
    writer.insert("Tags", {"id", "pid", "name"}, tags);
    writer.insert("Images", {"id", "album", "name", "status", "category", "modificationDate", "fileSize"}, images);
    writer.insert("ImageInformation", {"imageid", "rating", "creationDate", "orientation", "width", "height", "format"},
                  information);
    writer.insert("ImageTags", {"imageid", "tagid"}, imageTags);
    writer.insert("ImageComments", {"id", "imageid", "type", "language", "author", "comment"}, comments);
    writer.commit();
}

struct BenchLibraries {
    // Keyed by (on the server, photos), since the same number of photos exists once as a file and
    // once on the server. As the first member it is destroyed last, so its folder is removed after
    // the server object is gone.
    LibraryBench::MadeLibraries<std::pair<bool, int>, LibraryLocation> made{"gleanery-digikam-bench"};
    std::unique_ptr<DigikamTest::TestServer> server;
    // Why no server could be had; empty until the programs have been looked for and found missing.
    std::string serverProblem;

    // The library of that many photos, made on first use; none (with problem set) when no server runs.
    const LibraryLocation* library(bool onServer, int photos, std::string* problem) {
        const std::string name = "bench" + std::to_string(photos);
        if (!onServer) {
            // The return type is spelled out so that the file's location becomes the type shared
            // with the server's. The builder ends with the lambda, before any benchmark opens the
            // library.
            return &made.get({false, photos}, [&](const std::filesystem::path& folder) -> LibraryLocation {
                const auto path = folder / (name + ".db");
                DigikamTest::LibraryBuilder builder(DigikamTest::sqliteWriter(path), DigikamTest::Dialect::Sqlite);
                fill(builder.writer(), photos);
                return SqliteLocation{path};
            });
        }
        // Looks for the programs on first need only, so the SQLite benchmarks run without a
        // server. A problem once found is kept, and later benchmarks report it without looking
        // again.
        if (!server && serverProblem.empty()) {
            if (auto missing = DigikamTest::TestServer::missingPrograms())
                serverProblem = *missing;
            else
                server = std::make_unique<DigikamTest::TestServer>();
        }
        if (!server) {
            *problem = serverProblem;
            return nullptr;
        }
        // The folder goes unused here, as the library is found by socket and database name. The
        // pointer stays good while other libraries are added, because a std::map does not move its
        // elements.
        return &made.get({true, photos}, [&](const std::filesystem::path&) -> LibraryLocation {
            DigikamTest::LibraryBuilder builder(DigikamTest::serverWriter(server->socket(), name),
                                                DigikamTest::Dialect::Mariadb);
            fill(builder.writer(), photos);
            ServerLocation location;
            location.user = "root";
            location.socket = server->socket();
            location.database = name;
            return location;
        });
    }
};

// Built at the first call and kept until the program exits, so the repeated calls that the
// benchmark library makes to one benchmark share the same libraries and server.
BenchLibraries& libraries() {
    static BenchLibraries theLibraries;
    return theLibraries;
}

// asking false: only open, which runs every query; true: then every answer for every photo, as an export.
void readLibrary(benchmark::State& state, bool onServer, bool asking) {
    std::string problem;
    // Makes the library before the timed loop starts, so filling it is not part of the result.
    const auto* location = libraries().library(onServer, static_cast<int>(state.range(0)), &problem);
    if (location == nullptr) {
        state.SkipWithError(problem.c_str());
        return;
    }
    // The collection's folder is not there; its warning is not what is measured.
    LibraryOptions quiet;
    quiet.warn = [](const std::string&) {};
    LibraryBench::readLibrary(state, [&] { return DigikamLibrarySource::open(*location, {}, quiet); }, asking);
}

void BM_OpenSqliteLibrary(benchmark::State& state) { readLibrary(state, false, false); }
void BM_ReadSqliteLibrary(benchmark::State& state) { readLibrary(state, false, true); }
void BM_OpenMariadbLibrary(benchmark::State& state) { readLibrary(state, true, false); }
void BM_ReadMariadbLibrary(benchmark::State& state) { readLibrary(state, true, true); }

BENCHMARK(BM_OpenSqliteLibrary)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadSqliteLibrary)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
// Wall time matters most here: the CPU time of the benchmark's own thread would leave out what the
// server does for a query.
BENCHMARK(BM_OpenMariadbLibrary)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadMariadbLibrary)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
