// A broken promise under libFuzzer: an abort, so that libFuzzer keeps the input as a crash.
#include <cstdio>
#include <cstdlib>

#include "FuzzTargets.h"

void FuzzTargets::expect(bool holds, const std::string& what) {
    if (holds) return;
    std::fprintf(stderr, "==fuzz== broken promise: %s\n", what.c_str());
    std::abort();
}
