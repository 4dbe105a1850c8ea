// A read-only connection to an SQLite library file.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

#include "Connection.h"
#include "DigikamLibrary/LibraryError.h"

namespace DigikamLibrary {

/// Opens path read-only (SQLITE_OPEN_READONLY, a "file:" URI with mode=ro): the file is never written,
/// nor created when missing. A query that meets a writer's lock waits up to busyTimeout.
Result<std::unique_ptr<Connection>> openSqlite(const std::filesystem::path& path, std::chrono::milliseconds busyTimeout);

}  // namespace DigikamLibrary
