// A darktable library's two files, read without ever holding a lock on them (SqliteReader's lock-free
// reading): darktable sets no busy handler, so a write of its own that meets a reader's lock fails at
// once and is lost.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "DarktableLibrary/Library.h"
#include "SqliteReader/Database.h"

namespace DarktableLibrary {

using Parameter = SqliteReader::Parameter;
using Row = SqliteReader::Row;
using QueryError = SqliteReader::QueryError;
using QueryResult = SqliteReader::QueryResult;
/// library.db as "main" and, once attached, data.db as "data", for one read.
using Connection = SqliteReader::Statements;

class Database {
public:
    /// Makes library (never created when missing) ready to read. Errors: CannotOpen naming the missing or
    /// unreadable file, NotALibrary for what is not a regular file. A read waits up to patience for
    /// darktable to stop writing, telling waiting once it has waited a second.
    static Result<std::unique_ptr<Database>> open(const std::filesystem::path& library,
                                                  std::chrono::milliseconds patience,
                                                  std::function<void(const std::string&)> waiting = {});

    /// Adds data (darktable's data.db) as "data" to every read. Errors: CannotOpen when it is missing
    /// (naming it, in a message about the library named where), NotALibrary when it is no database or
    /// no file.
    Foundation::Result<void, LibraryError> attachData(const std::filesystem::path& data, const std::string& where);

    /// Runs reads on a connection of their own until they saw one state of the files: a read never
    /// takes a lock, so it is repeated when darktable wrote meanwhile. Answers what reads answered (its
    /// error too), or Locked when darktable kept writing for longer than patience.
    QueryResult read(const std::function<QueryResult(Connection&)>& reads) { return mFiles->read(reads); }

private:
    explicit Database(std::unique_ptr<SqliteReader::Database> files) : mFiles(std::move(files)) {}

    std::unique_ptr<SqliteReader::Database> mFiles;
};

/// What fn made in one read of database (Database::read): fn's own answer, or ReadFailed naming where when
/// the read could not be made.
template <class T, class Fn>
Result<T> readWith(Database& database, const std::string& where, Fn&& fn) {
    std::optional<Result<T>> made;
    const auto read = database.read([&](Connection& connection) -> QueryResult {
        made.emplace(fn(connection));
        return {};
    });
    if (!read) return LibraryError{LibraryError::Kind::ReadFailed, where + ": " + read.error().message};
    return std::move(*made);
}

}  // namespace DarktableLibrary
