// A read-only connection to a Shotwell library's SQLite file.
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
#include <variant>

#include "Foundation/Result.h"
#include "ShotwellLibrary/Library.h"

struct sqlite3;
struct sqlite3_stmt;

namespace ShotwellLibrary {

/// A value bound to a statement's "?" placeholder, in order.
using Parameter = std::variant<std::int64_t, std::string>;

/// One result row, columns by position from 0; none stands for NULL.
class Row {
public:
    explicit Row(sqlite3_stmt* statement) : mStatement(statement) {}
    std::optional<std::int64_t> integer(int column) const;
    /// Valid until the next row.
    std::optional<std::string_view> text(int column) const;

private:
    sqlite3_stmt* mStatement;
};

/// Why a statement failed: SQLite's message, and whether the file is no database at all.
struct QueryFailure {
    bool notADatabase = false;
    std::string message;
};
using QueryResult = Foundation::Result<void, QueryFailure>;

/// The library's file, opened read-only (SQLITE_OPEN_READONLY): never written, nor created when
/// missing. A statement that meets Shotwell's write lock waits up to the busy timeout.
class Database {
public:
    /// Errors: CannotOpen naming errno's reason for a missing or unreadable path, NotALibrary for
    /// anything but a regular file.
    static Result<std::unique_ptr<Database>> open(const std::filesystem::path& path, std::chrono::milliseconds busyTimeout);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// Runs sql with parameters bound to its placeholders in order, calling onRow for every row.
    QueryResult query(std::string_view sql, std::span<const Parameter> parameters,
                      const std::function<void(const Row&)>& onRow);
    QueryResult query(std::string_view sql, const std::function<void(const Row&)>& onRow) {
        return query(sql, {}, onRow);
    }

    /// Holds one snapshot of the library across several statements while it lives; its first
    /// statement takes the shared lock, and it never asks for a write lock.
    class Snapshot {
    public:
        explicit Snapshot(Database& database) : mDatabase(database) {}
        ~Snapshot();
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;
        QueryResult begin();

    private:
        Database& mDatabase;
        bool mOpen = false;
    };

private:
    explicit Database(sqlite3* db) : mDb(db) {}
    QueryFailure failure() const;

    sqlite3* mDb;
};

}  // namespace ShotwellLibrary
