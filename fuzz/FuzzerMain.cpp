// libFuzzer's entry points for one target; GLEANERY_FUZZ_ENTRY names its body.
#include "FuzzTargets.h"

// An empty input first, before fuzzing begins: what a body loads on its first call (the plug-in)
// then counts in libFuzzer's coverage from the first real input on.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    (void)argc, (void)argv;
    return FuzzTargets::GLEANERY_FUZZ_ENTRY(nullptr, 0);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzTargets::GLEANERY_FUZZ_ENTRY(data, size);
}
