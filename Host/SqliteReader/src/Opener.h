// The one entry of the shared object that holds SQLite (Database.h's open, loaded on demand).
#pragma once

#include "SqliteReader/Database.h"

namespace SqliteReader {

/// What the shared object exports under kOpenerEntry.
struct Opener {
    Result<std::unique_ptr<Database>> (*open)(const std::filesystem::path& path, Options options);
};

inline constexpr const char* kOpenerEntry = "gleanerySqliteReader";

/// The shared object's own open.
Result<std::unique_ptr<Database>> openWithSqlite(const std::filesystem::path& path, Options options);

}  // namespace SqliteReader
