// Stands in for a library a program needs, planted in the folder the program is run from: loaded, it
// adds a line naming itself to the file that GLEANERY_PLANTED_MARK names. It holds nothing else.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace {

__attribute__((constructor)) void markLoaded() {
    const char* mark = std::getenv("GLEANERY_PLANTED_MARK");
    if (mark == nullptr) return;
    Dl_info self{};
    const bool named = ::dladdr(reinterpret_cast<void*>(&markLoaded), &self) != 0 && self.dli_fname != nullptr;
    if (std::FILE* file = std::fopen(mark, "a")) {
        std::fprintf(file, "%s\n", named ? self.dli_fname : "a planted library");
        std::fclose(file);
    }
}

}  // namespace
