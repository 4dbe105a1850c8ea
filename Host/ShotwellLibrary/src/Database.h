// A Shotwell library's SQLite file, read-only (SqliteReader): never written, nor created when missing, and
// read without ever holding a lock on it: Shotwell sets no busy timeout, so a write of its own that met a
// reader's lock would fail at once, and Shotwell stops on such a failure. A read that meets or overlaps a
// write of Shotwell's is made again.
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
/// The statements of one read (Database::read), which see one state of the file.
using Statements = SqliteReader::Statements;

/// Opens the library's file as options say (SqliteReader::open's errors).
Result<std::unique_ptr<Database>> openDatabase(const std::filesystem::path& path, const LibraryOptions& options);

}  // namespace ShotwellLibrary
