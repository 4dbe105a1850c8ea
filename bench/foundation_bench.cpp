// UTF-8 checks that exporters run on every value: ASCII, mixed and non-Latin texts.
#include <benchmark/benchmark.h>

#include <string>

#include "Foundation/UTF8.h"

namespace {

// A text of about length bytes built from piece.
std::string repeated(const std::string& piece, std::size_t length) {
    std::string out;
    while (out.size() < length) out += piece;
    return out;
}

// 0: ASCII paths and titles, 1: Latin text with accents, 2: CJK text.
const std::string& sample(int which) {
    static const std::string texts[] = {
        repeated("/Users/photos/2024/IMG_0042.JPG Sunset over the harbour ", 4096),
        repeated("K\xC3\xB6ln, Z\xC3\xBCrich und Gen\xC3\xA8ve im Fr\xC3\xBChling ", 4096),
        repeated("\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x81\xAE\xE5\xA4\x9C\xE6\x99\xAF ", 4096),
    };
    return texts[which];
}

void BM_FindNonXMLText(benchmark::State& state) {
    const std::string& text = sample(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Foundation::UTF8::findNonXMLText(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FindNonXMLText)->Arg(0)->Arg(1)->Arg(2)->ArgName("text");

void BM_FirstInvalidByte(benchmark::State& state) {
    const std::string& text = sample(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(Foundation::UTF8::firstInvalidByte(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_FirstInvalidByte)->Arg(0)->Arg(1)->Arg(2)->ArgName("text");

}  // namespace

BENCHMARK_MAIN();
