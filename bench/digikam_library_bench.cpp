// Reading a digiKam library through DigikamLibrarySource as an export does: open, then every operation
// for every photo. Libraries of 10,000 and 100,000 photos are made once per run from digiKam's shipped
// schema, as an SQLite file and on a private MariaDB server.
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "AskEverything.h"
#include "DigikamLibrary/DigikamLibrarySource.h"
#include "LibraryWriter.h"
#include "TestServer.h"

namespace {

using namespace DigikamLibrary;

constexpr int kPhotosPerAlbum = 100;
constexpr int kTags = 200;

// A library shaped like a real one: albums of a hundred photos, three tags, a title and a comment each.
void fill(DigikamTest::DatabaseWriter& writer, int photos) {
    using DigikamTest::Stored;
    writer.begin();
    writer.insert("AlbumRoots", {"id", "label", "status", "type", "identifier", "specificPath"},
                  {{std::int64_t{1}, "Pictures", std::int64_t{0}, std::int64_t{1}, "volumeid:?path=/bench/Pictures", "/"}});
    std::vector<std::vector<Stored>> albums, tags, images, information, imageTags, comments;
    for (int a = 0; a * kPhotosPerAlbum < photos; ++a)
        albums.push_back({std::int64_t{a + 1}, std::int64_t{1}, "/" + std::to_string(2000 + a / 50) + "/Album " + std::to_string(a)});
    for (int t = 0; t < kTags; ++t) tags.push_back({std::int64_t{t + 1}, std::int64_t{t < 10 ? 0 : t % 10 + 1}, "Tag " + std::to_string(t)});
    for (int p = 0; p < photos; ++p) {
        const std::int64_t id = p + 1;
        images.push_back({id, std::int64_t{p / kPhotosPerAlbum + 1}, "IMG_" + std::to_string(p) + ".jpg", std::int64_t{1},
                          std::int64_t{1}, "2024-05-01T12:00:00", std::int64_t{4000000}});
        information.push_back({id, std::int64_t{p % 6 - 1}, "2024-05-01T10:00:00", std::int64_t{1 + p % 8},
                               std::int64_t{6000}, std::int64_t{4000}, "JPG"});
        for (int k = 0; k < 3; ++k) imageTags.push_back({id, std::int64_t{(p * 7 + k * 13) % kTags + 1}});
        comments.push_back({id * 2, id, std::int64_t{3}, "x-default", "", "Title of photo " + std::to_string(p)});
        comments.push_back({id * 2 + 1, id, std::int64_t{1}, "x-default", "", "A comment on photo " + std::to_string(p)});
    }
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
    // This run's own: two runs at once must not share, or remove, each other's libraries.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("gleanery-digikam-bench-" + std::to_string(::getpid()));
    std::unique_ptr<DigikamTest::TestServer> server;
    std::string serverProblem;
    std::map<std::pair<bool, int>, LibraryLocation> made;

    ~BenchLibraries() { std::filesystem::remove_all(folder); }

    // The library of that many photos, made on first use; none (with problem set) when no server runs.
    const LibraryLocation* library(bool onServer, int photos, std::string* problem) {
        const auto key = std::make_pair(onServer, photos);
        if (const auto found = made.find(key); found != made.end()) return &found->second;
        const std::string name = "bench" + std::to_string(photos);
        if (!onServer) {
            std::filesystem::create_directories(folder);
            const auto path = folder / (name + ".db");
            DigikamTest::LibraryBuilder builder(DigikamTest::sqliteWriter(path), DigikamTest::Dialect::Sqlite);
            fill(builder.writer(), photos);
            return &made.emplace(key, SqliteLocation{path}).first->second;
        }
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
        DigikamTest::LibraryBuilder builder(DigikamTest::serverWriter(server->socket(), name), DigikamTest::Dialect::Mariadb);
        fill(builder.writer(), photos);
        ServerLocation location;
        location.user = "root";
        location.socket = server->socket();
        location.database = name;
        return &made.emplace(key, location).first->second;
    }
};

BenchLibraries& libraries() {
    static BenchLibraries theLibraries;
    return theLibraries;
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

// asking false: only open, which runs every query; true: then every answer for every photo, as an export.
void readLibrary(benchmark::State& state, bool onServer, bool asking) {
    std::string problem;
    const auto* location = libraries().library(onServer, static_cast<int>(state.range(0)), &problem);
    if (location == nullptr) {
        state.SkipWithError(problem.c_str());
        return;
    }
    // The collection's folder is not there; its warning is not what is measured.
    LibraryOptions quiet;
    quiet.warn = [](const std::string&) {};
    std::int64_t photos = 0;
    for (auto _ : state) {
        auto source = DigikamLibrarySource::open(*location, {}, quiet);
        if (!source) {
            state.SkipWithError(source.error().message.c_str());
            return;
        }
        const std::int32_t count = source.value()->imageCount();
        std::size_t bytes = 0;
        if (asking)
            for (std::int32_t i = 0; i < count; ++i) bytes += askEverything(*source.value(), static_cast<std::uint32_t>(i));
        benchmark::DoNotOptimize(bytes);
        photos += count;
    }
    state.SetItemsProcessed(photos);
    state.counters["photos"] = static_cast<double>(photos) / static_cast<double>(state.iterations());
    state.counters["peak_MB"] = peakMegabytes();
}

void BM_OpenSqliteLibrary(benchmark::State& state) { readLibrary(state, false, false); }
void BM_ReadSqliteLibrary(benchmark::State& state) { readLibrary(state, false, true); }
void BM_OpenMariadbLibrary(benchmark::State& state) { readLibrary(state, true, false); }
void BM_ReadMariadbLibrary(benchmark::State& state) { readLibrary(state, true, true); }

BENCHMARK(BM_OpenSqliteLibrary)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadSqliteLibrary)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenMariadbLibrary)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadMariadbLibrary)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
