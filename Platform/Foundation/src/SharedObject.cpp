// Loading a shared object of the program's own from beside Foundation, and finding its entry.
#include "Foundation/SharedObject.h"

#include <dlfcn.h>

#include <filesystem>

namespace Foundation {

Result<void*> sharedObjectEntry(const std::string& fileName, const char* entry) {
    Dl_info self{};
    if (::dladdr(reinterpret_cast<void*>(&sharedObjectEntry), &self) == 0 || self.dli_fname == nullptr)
        return failure("cannot load " + fileName + ": the folder of the platform libraries is unknown");
    const std::string path = (std::filesystem::path(self.dli_fname).parent_path() / fileName).string();
    void* object = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (object == nullptr) return failure("cannot load " + path + ": " + ::dlerror());
    void* address = ::dlsym(object, entry);
    if (address == nullptr) return failure("cannot load " + path + ": " + ::dlerror());
    return address;
}

}  // namespace Foundation
