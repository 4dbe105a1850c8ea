// A darktable library's two files, read without ever holding a lock on them: darktable sets no busy
// handler, so a write of its own that meets a reader's lock fails at once and is lost.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "DarktableLibrary/Library.h"
#include "Foundation/Result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace DarktableLibrary {

/// One result row, columns by position from 0; none stands for NULL. Valid during the row's callback.
class Row {
public:
    explicit Row(sqlite3_stmt* statement) : mStatement(statement) {}
    std::optional<std::int64_t> integer(int column) const;
    std::optional<std::string_view> text(int column) const;

private:
    sqlite3_stmt* mStatement;
};

/// Why a statement or a read failed.
struct QueryError {
    enum class Kind {
        NotADatabase,  ///< the file is no SQLite database
        NoSuchTable,   ///< the schema lacks a table the statement reads
        Other,         ///< a broken file, a write that did not end in time
    };
    Kind kind = Kind::Other;
    std::string message;
};

using QueryResult = Foundation::Result<void, QueryError>;

/// library.db as "main" and, once attached, data.db as "data", opened read-only for one read.
class Connection {
public:
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    /// Runs sql with parameters bound to its "?" placeholders in order, calling onRow for every row.
    QueryResult query(std::string_view sql, std::span<const std::int64_t> parameters,
                      const std::function<void(const Row&)>& onRow);
    QueryResult query(std::string_view sql, const std::function<void(const Row&)>& onRow) {
        return query(sql, {}, onRow);
    }

private:
    friend class Database;
    explicit Connection(sqlite3* db) : mDb(db) {}
    QueryError lastError() const;

    sqlite3* mDb;
};

class Database {
public:
    /// Makes library (never created when missing) ready to read. Errors: CannotOpen naming the missing or
    /// unreadable file, NotALibrary for what is not a regular file. A read waits up to patience for a
    /// write of darktable's to end.
    static Result<std::unique_ptr<Database>> open(const std::filesystem::path& library,
                                                  std::chrono::milliseconds patience);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// Adds data (darktable's data.db) as "data" to every read. Errors: CannotOpen when it is missing
    /// (naming it, in a message about the library named where), NotALibrary when it is no database or
    /// no file.
    Foundation::Result<void, LibraryError> attachData(const std::filesystem::path& data, const std::string& where);

    /// Runs reads on a connection of their own until they saw one state of the files: a read never
    /// takes a lock, so it is repeated when darktable wrote meanwhile. Answers what reads answered (its
    /// error too), or Other when darktable kept writing for longer than patience.
    QueryResult read(const std::function<QueryResult(Connection&)>& reads);

private:
    struct Watched;
    explicit Database(std::chrono::milliseconds patience);
    Foundation::Result<std::unique_ptr<Connection>, QueryError> connect() const;
    // Whether a write transaction holds either file, and the files' change counters.
    bool writing() const;
    std::uint64_t changes() const;

    std::chrono::milliseconds mPatience;
    std::filesystem::path mLibrary, mData;
    std::unique_ptr<Watched> mWatchedLibrary, mWatchedData;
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
