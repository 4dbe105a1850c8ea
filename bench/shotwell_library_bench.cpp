// Reading a Shotwell library through ShotwellLibrarySource as an export does: open, then every
// operation for every photo. Libraries of 10,000 and 100,000 photos are made once per run with
// Shotwell's own table statements.
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "LibraryBench.h"
#include "LibraryWriter.h"
#include "ShotwellLibrary/ShotwellLibrarySource.h"

namespace {

using namespace ShotwellLibrary;

constexpr int kPhotosPerEvent = 100;
constexpr int kTagGroups = 20;
constexpr int kTagsPerGroup = 9;
constexpr int kTagsPerPhoto = 3;

// A library shaped like a real one: events of a hundred photos; 200 tags, hierarchical in 20 groups,
// three on each photo and so its three groups as well (Shotwell lists a photo at every level); a
// title and a comment each.
void fill(ShotwellTest::LibraryWriter& writer, int photos) {
    using ShotwellTest::Stored;
    writer.begin();
    std::vector<std::vector<Stored>> events, rows;
    const int eventCount = (photos + kPhotosPerEvent - 1) / kPhotosPerEvent;
    for (int e = 0; e < eventCount; ++e)
        events.push_back({std::int64_t{e + 1}, e % 3 == 0 ? Stored{"Event " + std::to_string(e)} : Stored{},
                          std::int64_t{0}});
    std::vector<std::vector<std::int64_t>> groupPhotos(kTagGroups), tagPhotos(kTagGroups * kTagsPerGroup);
    const std::int64_t start = 1'500'000'000;
    for (int p = 0; p < photos; ++p) {
        const std::int64_t id = p + 1;
        const std::int64_t exposure = start + std::int64_t{p} * 600;
        rows.push_back({id, "/home/user/Pictures/" + std::to_string(2017 + p / 20000) + "/IMG_" + std::to_string(p) + ".jpg",
                        std::int64_t{6000}, std::int64_t{4000}, std::int64_t{4000000}, exposure + 60, exposure,
                        std::int64_t{1 + p % 8}, std::int64_t{1 + p % 8}, start + 100'000'000, std::int64_t{p / kPhotosPerEvent + 1},
                        start + 100'000'000, std::int64_t{0}, std::int64_t{p % 7 - 1}, std::int64_t{p % 3 == 0 ? 1 : 0},
                        "Title of photo " + std::to_string(p), "A comment on photo " + std::to_string(p)});
        for (int k = 0; k < kTagsPerPhoto; ++k) {
            const int tag = (p * 7 + k * 61) % (kTagGroups * kTagsPerGroup);
            tagPhotos[tag].push_back(id);
            auto& group = groupPhotos[tag / kTagsPerGroup];
            if (group.empty() || group.back() != id) group.push_back(id);
        }
    }
    writer.insert("EventTable", {"id", "name", "time_created"}, events);
    writer.insert("PhotoTable",
                  {"id", "filename", "width", "height", "filesize", "timestamp", "exposure_time", "orientation",
                   "original_orientation", "import_id", "event_id", "time_created", "flags", "rating", "file_format",
                   "title", "comment"},
                  rows);
    for (int g = 0; g < kTagGroups; ++g) {
        const std::string group = "/Group " + std::to_string(g);
        writer.addTag(group, ShotwellTest::LibraryWriter::photoIdList(groupPhotos[g]));
        for (int t = 0; t < kTagsPerGroup; ++t)
            writer.addTag(group + "/Tag " + std::to_string(g * kTagsPerGroup + t),
                          ShotwellTest::LibraryWriter::photoIdList(tagPhotos[g * kTagsPerGroup + t]));
    }
    writer.commit();
}

// photo.db of a library of that many photos, made on first use.
const std::filesystem::path& library(int photos) {
    static LibraryBench::MadeLibraries<int, std::filesystem::path> made("gleanery-shotwell-bench");
    return made.get(photos, [&](const std::filesystem::path& folder) {
        const auto path = folder / ("photo" + std::to_string(photos) + ".db");
        ShotwellTest::LibraryWriter writer(path);
        fill(writer, photos);
        return path;
    });
}

// asking false: only open, which runs every query; true: then every answer for every photo, as an export.
void readLibrary(benchmark::State& state, bool asking) {
    const auto& path = library(static_cast<int>(state.range(0)));
    LibraryBench::readLibrary(state, [&] { return ShotwellLibrarySource::open(path); }, asking);
}

void BM_OpenShotwellLibrary(benchmark::State& state) { readLibrary(state, false); }
void BM_ReadShotwellLibrary(benchmark::State& state) { readLibrary(state, true); }

BENCHMARK(BM_OpenShotwellLibrary)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadShotwellLibrary)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
