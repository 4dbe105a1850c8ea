// A read-only connection to an SQLite library file.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Connection.h"
#include "DigikamLibrary/LibraryError.h"

namespace DigikamLibrary {

/// Opens path read-only (SqliteReader::open): the file is never written, nor created when missing. A
/// query that meets digiKam's lock waits up to patience in all, telling waiting once it has waited a
/// while; warn takes what a read of a WAL library in a folder the user cannot write may lack.
Result<std::unique_ptr<Connection>> openSqlite(const std::filesystem::path& path, std::chrono::milliseconds patience,
                                               std::function<void(const std::string&)> waiting = {},
                                               std::function<void(const std::string&)> warn = {});

}  // namespace DigikamLibrary
