// Reading a darktable library through DarktableLibrarySource as an export does: open, then every
// operation for every photo. Libraries of 10,000 and 100,000 photos are made once per run from darktable's
// schema.
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "DarktableLibrary/DarktableLibrarySource.h"
#include "LibraryBench.h"
#include "LibraryWriter.h"

namespace {

using namespace DarktableLibrary;
using DarktableTest::File;
using DarktableTest::Stored;

constexpr int kPhotosPerRoll = 100;
constexpr int kTags = 200;
constexpr int kInternalTags = 12;  // darktable|format|… and the like, on every photo

// A library shaped like a real one: film rolls of a hundred photos, every tenth a duplicate, three tags
// and one of darktable's own each, a title and a description each.
void fill(DarktableTest::LibraryBuilder& library, int photos) {
    library.begin();
    std::vector<std::vector<Stored>> rolls, tags, images, tagged, metadata;
    for (int r = 0; r * kPhotosPerRoll < photos; ++r)
        rolls.push_back({std::int64_t{r + 1}, std::int64_t{0},
                         "/bench/Pictures/" + std::to_string(2000 + r / 50) + "/Roll " + std::to_string(r)});
    for (int t = 0; t < kTags; ++t)
        tags.push_back({std::int64_t{t + 1}, "Level " + std::to_string(t % 10) + "|Tag " + std::to_string(t)});
    for (int t = 0; t < kInternalTags; ++t)
        tags.push_back({std::int64_t{kTags + t + 1}, "darktable|format|f" + std::to_string(t)});
    for (int p = 0; p < photos; ++p) {
        const std::int64_t id = p + 1;
        const bool duplicate = p % 10 == 9;
        images.push_back({id, id, std::int64_t{p / kPhotosPerRoll + 1},
                          "IMG_" + std::to_string(duplicate ? p - 1 : p) + ".CR3", std::int64_t{duplicate ? 1 : 0},
                          std::int64_t{DarktableTest::kImportedFlags + p % 5},
                          DarktableTest::darktableTime(2024, 5, 1, 10, 0, p % 60), std::int64_t{p % 8},
                          std::int64_t{6000}, std::int64_t{4000}, DarktableTest::darktableTime(2024, 6, 1, 8, 0, 0)});
        for (int k = 0; k < 3; ++k) tagged.push_back({id, std::int64_t{(p * 7 + k * 13) % kTags + 1}});
        tagged.push_back({id, std::int64_t{kTags + p % kInternalTags + 1}});
        metadata.push_back({id, std::int64_t{2}, "Title of photo " + std::to_string(p)});
        metadata.push_back({id, std::int64_t{3}, "A description of photo " + std::to_string(p)});
    }
    library.insert(File::Library, "film_rolls", {"id", "access_timestamp", "folder"}, rolls);
    library.insert(File::Data, "tags", {"id", "name"}, tags);
    library.insert(File::Library, "images",
                   {"id", "group_id", "film_id", "filename", "version", "flags", "datetime_taken", "orientation", "width",
                    "height", "import_timestamp"},
                   images);
    library.insert(File::Library, "tagged_images", {"imgid", "tagid"}, tagged);
    library.insert(File::Library, "meta_data", {"id", "key", "value"}, metadata);
    library.commit();
}

// library.db of a library of that many photos, made on first use.
const std::filesystem::path& library(int photos) {
    static LibraryBench::MadeLibraries<int, std::filesystem::path> made("gleanery-darktable-bench");
    return made.get(photos, [&](const std::filesystem::path& folder) {
        DarktableTest::LibraryBuilder builder(folder / std::to_string(photos));
        fill(builder, photos);
        return builder.libraryPath();
    });
}

// asking false: only open, which runs every query; true: then every answer for every photo, as an export.
void readLibrary(benchmark::State& state, bool asking) {
    const auto& path = library(static_cast<int>(state.range(0)));
    LibraryBench::readLibrary(state, [&] { return DarktableLibrarySource::open(path); }, asking);
}

void BM_OpenDarktableLibrary(benchmark::State& state) { readLibrary(state, false); }
void BM_ReadDarktableLibrary(benchmark::State& state) { readLibrary(state, true); }

BENCHMARK(BM_OpenDarktableLibrary)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadDarktableLibrary)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
