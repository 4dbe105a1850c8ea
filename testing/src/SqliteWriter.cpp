// The SQLite writer, straight through libsqlite3.
#include "TestSupport/SqliteWriter.h"

#include <sqlite3.h>

#include <algorithm>
#include <stdexcept>

namespace TestSupport {
namespace {

// Rows become multi-row INSERT statements with placeholders, and their values travel separately as
// one flat parameter list. insertRows does the batching and hands each statement to a callback;
// SqliteWriter::insert passes its own execute as that callback, which prepares, binds, steps and
// finalizes. SQLite errors surface as std::runtime_error.
std::string insertStatement(const std::string& table, const std::vector<std::string>& columns, std::size_t rows) {
    std::string sql = "INSERT INTO " + table + " (";
    std::string group = "(";
    for (std::size_t i = 0; i < columns.size(); ++i) {
        sql += (i ? ", " : "") + columns[i];
        group += i ? ", ?" : "?";
    }
    sql += ") VALUES ";
    group += ")";
    // Columns a and b with two rows give "(a, b) VALUES (?, ?), (?, ?)".
    for (std::size_t row = 0; row < rows; ++row) sql += (row ? ", " : "") + group;
    return sql;
}

}  // namespace

void insertRows(const std::string& table, const std::vector<std::string>& columns,
                const std::vector<std::vector<Stored>>& rows, const StatementRunner& run) {
    for (std::size_t first = 0; first < rows.size(); first += kRowsPerInsert) {
        // The last batch may be short: if kRowsPerInsert were 2, five rows would go as 2, 2 and 1.
        // No rows means no call to run.
        const std::size_t count = std::min(kRowsPerInsert, rows.size() - first);
        std::vector<Stored> parameters;
        parameters.reserve(count * columns.size());
        // Values are laid end to end, so each row needs exactly one value per column, in column
        // order, or later values shift.
        for (std::size_t row = first; row < first + count; ++row)
            parameters.insert(parameters.end(), rows[row].begin(), rows[row].end());
        run(insertStatement(table, columns, count), parameters);
    }
}

SqliteWriter::SqliteWriter(const std::filesystem::path& path, bool quick) {
    // Every writer starts from an empty database; a file that does not exist is no error here.
    std::filesystem::remove(path);
    if (sqlite3_open(path.c_str(), &mDb) != SQLITE_OK) {
        const std::string message = path.string() + ": " + sqlite3_errmsg(mDb);
        // A failed open usually still yields a handle that must be closed, and the message is
        // copied first because it belongs to that handle.
        sqlite3_close(mDb);
        throw std::runtime_error(message);
    }
    // Gives up rollback and waiting for the disk in return for speed, so a crash midway can leave
    // the file corrupt.
    if (quick) {
        execute("PRAGMA journal_mode = OFF");
        execute("PRAGMA synchronous = OFF");
    }
}

SqliteWriter::~SqliteWriter() { sqlite3_close(mDb); }

void SqliteWriter::execute(const std::string& sql, const std::vector<Stored>& parameters) {
    sqlite3_stmt* statement = nullptr;
    // A failed prepare leaves statement null, so fail can throw with nothing to finalize.
    if (sqlite3_prepare_v2(mDb, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) fail(sql);
    // SQLite numbers parameters from 1, not 0.
    int position = 1;
    for (const auto& value : parameters) {
        if (const auto* number = std::get_if<std::int64_t>(&value))
            sqlite3_bind_int64(statement, position, *number);
        else if (const auto* text = std::get_if<std::string>(&value))
            sqlite3_bind_text(statement, position, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(statement, position);
        ++position;
    }
    int stepped = SQLITE_ROW;
    while (stepped == SQLITE_ROW) stepped = sqlite3_step(statement);
    // The message is the statement's, so it is taken before the statement goes.
    if (stepped != SQLITE_DONE) {
        const std::string message = sql.substr(0, 200) + ": " + sqlite3_errmsg(mDb);
        sqlite3_finalize(statement);
        throw std::runtime_error(message);
    }
    sqlite3_finalize(statement);
}

void SqliteWriter::executeAll(const std::vector<std::string>& statements) {
    for (const auto& statement : statements) execute(statement);
}

void SqliteWriter::insert(const std::string& table, const std::vector<std::string>& columns,
                          const std::vector<std::vector<Stored>>& rows) {
    insertRows(table, columns, rows, [this](const std::string& sql, const std::vector<Stored>& parameters) {
        execute(sql, parameters);
    });
}

// Reads the connection's latest error, so call it before any other SQLite call on mDb.
void SqliteWriter::fail(const std::string& what) const {
    throw std::runtime_error(what.substr(0, 200) + ": " + sqlite3_errmsg(mDb));
}

}  // namespace TestSupport
