// What the library benchmarks share: libraries made once per run, and the measured read of one through
// its source, as an export reads it.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "AskEverything.h"

namespace LibraryBench {

/// The largest resident set of this process so far.
inline double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

/// Libraries made on first use and kept for the run, in a folder of this run's own (two runs at once
/// must not share, or remove, each other's libraries) that goes when the run ends.
template <class Key, class Location>
class MadeLibraries {
public:
    explicit MadeLibraries(const std::string& name)
        : mFolder(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))) {}
    ~MadeLibraries() {
        std::error_code ignored;
        std::filesystem::remove_all(mFolder, ignored);
    }
    MadeLibraries(const MadeLibraries&) = delete;
    MadeLibraries& operator=(const MadeLibraries&) = delete;

    /// The library of key, made the first time by make(folder), which answers where it is.
    template <class Make>
    const Location& get(const Key& key, Make make) {
        if (const auto found = mMade.find(key); found != mMade.end()) return found->second;
        std::filesystem::create_directories(mFolder);
        return mMade.emplace(key, make(mFolder)).first->second;
    }

private:
    std::filesystem::path mFolder;
    std::map<Key, Location> mMade;
};

/// Opens a source with open() at each iteration and, when asking, asks every answer for every photo;
/// counts the photos and the peak memory. open() answers a result of a source, or its error.
template <class Open>
void readLibrary(benchmark::State& state, Open open, bool asking) {
    std::int64_t photos = 0;
    for (auto _ : state) {
        auto source = open();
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

}  // namespace LibraryBench
