// libFuzzer's entry point for one target; GLEANERY_FUZZ_ENTRY names its body.
#include "FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return FuzzTargets::GLEANERY_FUZZ_ENTRY(data, size);
}
