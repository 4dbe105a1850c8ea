// Shared objects of the program's own that are loaded only when first needed, from the folder that
// holds the platform libraries (in the build tree and installed): by path, so never searched for.
#pragma once

#include <string>

#include "Foundation/Result.h"

namespace Foundation {

/// The address of the symbol entry in the shared object fileName beside Foundation's own file,
/// loading it on the first call; it stays loaded. An error ("cannot load <path>: <the loader's
/// reason>") when it cannot be loaded or holds no such symbol.
Result<void*> sharedObjectEntry(const std::string& fileName, const char* entry);

}  // namespace Foundation
