// A broken promise under libFuzzer: an abort, so that libFuzzer keeps the input as a crash. With
// FUZZ_KEEP_GOING set, each kind of broken promise is printed once and the run goes on, so that a
// promise already known to be broken does not end every run before it reaches further.
#include <cstdio>
#include <cstdlib>
#include <set>

#include "FuzzTargets.h"

void FuzzTargets::expect(bool holds, const std::string& what) {
    if (holds) return;
    static const bool keepGoing = std::getenv("FUZZ_KEEP_GOING") != nullptr;
    if (keepGoing) {
        // The kind is the message up to its first quoted detail.
        static std::set<std::string> seen;
        if (seen.insert(what.substr(0, what.find('"'))).second)
            std::fprintf(stderr, "==fuzz== broken promise (going on): %s\n", what.c_str());
        return;
    }
    std::fprintf(stderr, "==fuzz== broken promise: %s\n", what.c_str());
    std::abort();
}
