// A Shotwell library's SQLite file, read-only (SqliteReader): never written, nor created when missing. A
// statement that meets Shotwell's write lock waits for it.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

#include "ShotwellLibrary/Library.h"
#include "SqliteReader/Database.h"

namespace ShotwellLibrary {

using Parameter = SqliteReader::Parameter;
using Row = SqliteReader::Row;
using QueryFailure = SqliteReader::QueryError;
using QueryResult = SqliteReader::QueryResult;

/// Opens the library's file as options say (SqliteReader::open's errors).
Result<std::unique_ptr<Database>> openDatabase(const std::filesystem::path& path, const LibraryOptions& options);

}  // namespace ShotwellLibrary
