// Reading a photo folder through PhotoFolderSource as an export does: every operation for every photo,
// with one worker and with all cores. The folder is GLEANERY_BENCH_PHOTOS.
#include <sys/resource.h>

#include <cstdlib>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include "AskEverything.h"
#include "PhotoFolder/PhotoFolderSource.h"

namespace {

using PhotoFolder::PhotoFolderSource;

const char* benchFolder(benchmark::State& state) {
    const char* folder = std::getenv("GLEANERY_BENCH_PHOTOS");
    if (folder == nullptr || *folder == '\0') state.SkipWithError("set GLEANERY_BENCH_PHOTOS to a photo folder");
    return folder;
}

// The peak of this process or of its children, as who says. For children, the system reports the
// largest single one that has ended and been waited for, not their sum.
double peakMegabytes(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

void BM_ReadFolder(benchmark::State& state) {
    const char* folder = benchFolder(state);
    // An unset variable gives null, which must not reach the path built from it below.
    if (folder == nullptr) return;
    PhotoFolderSource::Options options;
    options.workers = static_cast<unsigned>(state.range(0));
    std::size_t warnings = 0;
    options.warn = [&](const std::string&) { ++warnings; };
    std::int64_t photos = 0;
    for (auto _ : state) {
        // Opened anew in each iteration, so the opening is timed and no answers are carried over
        // from the source before.
        auto opened = PhotoFolderSource::open({folder}, options);
        if (!opened) {
            state.SkipWithError(opened.error().message.c_str());
            return;
        }
        auto& source = *opened;
        const std::int32_t count = source->imageCount();
        std::size_t bytes = 0;
        for (std::int32_t i = 0; i < count; ++i) bytes += askEverything(*source, static_cast<std::uint32_t>(i));
        benchmark::DoNotOptimize(bytes);
        photos += count;
    }
    state.SetItemsProcessed(photos);
    state.counters["photos"] = static_cast<double>(photos) / static_cast<double>(state.iterations());
    // Warnings add up over all iterations; the division gives those of one reading.
    state.counters["warnings"] = static_cast<double>(warnings) / static_cast<double>(state.iterations());
    // A peak never falls during the life of a process, so a later benchmark shows at least the
    // figure of an earlier one.
    state.counters["peak_MB"] = peakMegabytes(RUSAGE_SELF);
    state.counters["worker_peak_MB"] = peakMegabytes(RUSAGE_CHILDREN);
}

// One worker is the baseline. The second run is left out where the default is also one, as it
// would repeat the first; a default of 8 gives runs with 1 and 8.
void workerCounts(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(1);
    const auto cores = static_cast<std::int64_t>(PhotoFolderSource::Options::defaultWorkers());
    if (cores > 1) benchmark->Arg(cores);
}

}  // namespace

// Wall time shows what more workers gain; the main thread's CPU time would miss work done outside
// it.
BENCHMARK(BM_ReadFolder)->Apply(workerCounts)->ArgName("workers")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
