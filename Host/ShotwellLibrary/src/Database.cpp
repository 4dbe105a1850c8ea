// The library's file, opened as Shotwell's.
#include "Database.h"

namespace ShotwellLibrary {

Result<std::unique_ptr<Database>> openDatabase(const std::filesystem::path& path, const LibraryOptions& options) {
    SqliteReader::Options reading;
    reading.application = "Shotwell";
    reading.patience = options.busyTimeout;
    reading.waiting = options.waiting;
    reading.lockFree = true;
    return SqliteReader::open(path, std::move(reading));
}

}  // namespace ShotwellLibrary
