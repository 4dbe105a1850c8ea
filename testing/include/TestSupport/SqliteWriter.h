// Writing the SQLite files that tests, benchmarks and fuzz targets make of a photo application's library:
// its schema statements, then rows with bound values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

namespace TestSupport {

/// A value to store; monostate is NULL.
using Stored = std::variant<std::monostate, std::int64_t, std::string>;

/// How a statement is run: its text and its placeholders' values in order.
using StatementRunner = std::function<void(const std::string& sql, const std::vector<Stored>& parameters)>;

/// Rows per INSERT: a 100,000-photo library is written quickly, within the placeholder limits of SQLite
/// and MariaDB.
inline constexpr std::size_t kRowsPerInsert = 400;

/// Inserts rows into table's columns through run, kRowsPerInsert rows per statement.
void insertRows(const std::string& table, const std::vector<std::string>& columns,
                const std::vector<std::vector<Stored>>& rows, const StatementRunner& run);

/// A new SQLite file (replacing what is there). Every call throws std::runtime_error with the start of
/// the statement and SQLite's message when the statement fails.
class SqliteWriter {
public:
    /// quick: no journal and no waiting for the disk, for a file that need not survive a crash.
    explicit SqliteWriter(const std::filesystem::path& path, bool quick = false);
    ~SqliteWriter();
    SqliteWriter(const SqliteWriter&) = delete;
    SqliteWriter& operator=(const SqliteWriter&) = delete;

    /// Runs one statement with its placeholders bound in order.
    void execute(const std::string& sql, const std::vector<Stored>& parameters = {});
    /// Runs each statement, as a schema's are.
    void executeAll(const std::vector<std::string>& statements);
    /// Inserts rows into table's columns, many rows per statement.
    void insert(const std::string& table, const std::vector<std::string>& columns,
                const std::vector<std::vector<Stored>>& rows);
    void begin() { execute("BEGIN"); }
    void commit() { execute("COMMIT"); }

private:
    [[noreturn]] void fail(const std::string& what) const;
    sqlite3* mDb = nullptr;
};

}  // namespace TestSupport
