// Opening a library through the shared object that holds SQLite, loaded on the first call.
#include "Foundation/SharedObject.h"
#include "Opener.h"

namespace SqliteReader {

Result<std::unique_ptr<Database>> open(const std::filesystem::path& path, Options options) {
    static const Foundation::Result<void*> entry = Foundation::sharedObjectEntry(GLEANERY_SQLITE_READER, kOpenerEntry);
    if (!entry) return LibraryError{LibraryError::Kind::CannotOpen, path.string() + ": " + entry.error().message};
    return static_cast<const Opener*>(*entry)->open(path, std::move(options));
}

}  // namespace SqliteReader
