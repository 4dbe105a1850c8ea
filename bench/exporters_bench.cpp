// Throughput of the five exporters on a large Record list of the twelve photo fields.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <string>

#include "Scribant/CSVScribant.h"
#include "Scribant/JSONScribant.h"
#include "Scribant/PlistScribant.h"
#include "Scribant/TabScribant.h"
#include "Scribant/XHTMLScribant.h"

namespace {

using Foundation::Record;
using Foundation::RecordList;
using Foundation::Value;

constexpr std::size_t kPhotos = 100'000;

// Values shaped like a real library: long paths, titles with punctuation now and then, three
// dates, float sizes, keywords and comments of varied length, a few non-ASCII texts.
const RecordList& Photos() {
    // Built once, by the first benchmark that asks, and shared by the rest, so every exporter gets
    // the same records.
    static const RecordList photos = [] {
        using namespace std::chrono;
        static const char* const kKeywords[] = {"", "family", "holiday beach sunset", "Zoë birthday", "work"};
        // Quotes, commas and ampersands are here because CSV, JSON and XML each have to quote or
        // escape some of them. Keywords and comments are both picked by i % 5, so one photo in
        // five has neither.
        static const char* const kComments[] = {
            "", "Taken from the pier, just before the rain.", "Note: \"keep\" for the album, crop left",
            "Grandma's 80th, with the whole family", "Bokeh & backlight, f/1.8"};
        static const char* const kFormats[] = {"jpg", "heic", "dng", "png"};
        const sys_seconds start = sys_days{year{2015} / 1 / 1};
        RecordList list;
        list.reserve(kPhotos);
        for (std::size_t i = 0; i < kPhotos; ++i) {
            // Steps of an hour and seven seconds keep the time of day drifting. The last photo
            // falls about 4,175 days after the start, in 2026.
            const auto taken = start + seconds{static_cast<std::int64_t>(i) * 3607};
            const std::string number = std::to_string(10000 + i);
            Record record;
            record.reserve(12);
            // The folders follow the photo's number, not its date: i = 45,000 gives
            // 2017/1/IMG_55000.jpg. Numbers start at 10000, so they have five digits, and six from
            // i = 90,000.
            record.set("PathKey", Value("/home/ada/Pictures/Library/" + std::to_string(2015 + i / 20000) + "/" +
                                        std::to_string(1 + i % 12) + "/IMG_" + number + ".jpg"));
            // Every seventh title holds a comma, which plain comma-separated text can carry only
            // inside quotes.
            record.set("TitleKey", Value(i % 7 == 0 ? "Harbour, evening " + number : "IMG_" + number));
            record.set("ArchivedDateKey", Value(Foundation::Date{taken + days{3}}));
            record.set("CreatedDateKey", Value(Foundation::Date{taken}));
            record.set("ModifiedDateKey", Value(Foundation::Date{taken + hours{5}}));
            // Width and height must use the same test, so that every third photo is an upright
            // 3024 by 4032 and the others lie flat.
            record.set("WidthKey", Value(i % 3 == 0 ? 3024.0f : 4032.0f));
            record.set("HeightKey", Value(i % 3 == 0 ? 4032.0f : 3024.0f));
            record.set("KeywordsKey", Value(kKeywords[i % 5]));
            record.set("CommentsKey", Value(kComments[i % 5]));
            record.set("RatingKey", Value(static_cast<std::int32_t>(i % 6)));
            record.set("RotationKey", Value(static_cast<float>((i % 4) * 90)));
            record.set("FormatKey", Value(kFormats[i % 4]));
            list.push_back(std::move(record));
        }
        return list;
    }();
    return photos;
}

// Fetching the photos ahead of the loop keeps their making out of the time. The exporter is a
// temporary of the caller, which lives until this returns.
void Run(benchmark::State& state, const Scribant& exporter) {
    const RecordList& photos = Photos();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto out = exporter.ExportRecords(photos, Foundation::kUTF8StringEncoding, false);
        if (!out) {
            state.SkipWithError("the export answered none");
            return;
        }
        // Set, not added up: each pass exports the same list, so the last size times the
        // iterations gives the bytes processed.
        bytes = out->length();
        benchmark::DoNotOptimize(out->bytes());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * photos.size()));
    // Size of one export in millions of bytes, not in MiB.
    state.counters["output_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_CSV(benchmark::State& state) { Run(state, CSVScribant()); }
void BM_Tab(benchmark::State& state) { Run(state, TabScribant()); }
void BM_XHTML(benchmark::State& state) { Run(state, XHTMLScribant()); }
void BM_Plist(benchmark::State& state) { Run(state, PlistScribant()); }
void BM_JSON(benchmark::State& state) { Run(state, JSONScribant()); }

BENCHMARK(BM_CSV)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XHTML)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Plist)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JSON)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
