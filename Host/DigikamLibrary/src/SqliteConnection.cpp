// A read-only connection to an SQLite library file, through libsqlite3.
#include "SqliteConnection.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace DigikamLibrary {
namespace {

// SQLite decodes %HH in a URI's path; everything but unreserved characters and '/' is escaped, so
// '?', '#' and '%' in a file name stay part of the name.
std::string fileUri(const std::filesystem::path& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path.string()) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        }
    }
    return uri + "?mode=ro";
}

class SqliteRow final : public Row {
public:
    explicit SqliteRow(sqlite3_stmt* statement) : mStatement(statement) {}
    std::optional<std::int64_t> integer(int column) const override {
        if (sqlite3_column_type(mStatement, column) == SQLITE_NULL) return std::nullopt;
        return sqlite3_column_int64(mStatement, column);
    }
    std::optional<std::string_view> text(int column) const override {
        if (sqlite3_column_type(mStatement, column) == SQLITE_NULL) return std::nullopt;
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(mStatement, column));
        return std::string_view(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(mStatement, column)));
    }

private:
    sqlite3_stmt* mStatement;
};

struct StatementCloser {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// How much work a query may take: steps of SQLite's machine for each byte of the library's files.
// Stored rows take many bytes each and a step or a few to read, so a query stays far below this; a
// damaged file whose pages lead to the same rows again and again does not, and is stopped.
constexpr std::int64_t kStepsPerByte = 16;
constexpr int kStepsPerCheck = 1000;

class SqliteConnection final : public Connection {
public:
    SqliteConnection(sqlite3* db, std::int64_t fileBytes)
        : mDb(db), mFileBytes(fileBytes), mCheckLimit(std::max<std::int64_t>(1, fileBytes * kStepsPerByte / kStepsPerCheck)) {
        sqlite3_progress_handler(mDb, kStepsPerCheck, &SqliteConnection::checkWork, this);
    }
    ~SqliteConnection() override { sqlite3_close_v2(mDb); }

    QueryResult query(std::string_view sql, std::span<const Parameter> parameters,
                      const std::function<void(const Row&)>& onRow) override {
        mChecks = 0;
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(mDb, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK)
            return failure();
        std::unique_ptr<sqlite3_stmt, StatementCloser> statement(raw);
        int position = 1;
        for (const auto& parameter : parameters) {
            const int bound =
                std::holds_alternative<std::int64_t>(parameter)
                    ? sqlite3_bind_int64(raw, position, std::get<std::int64_t>(parameter))
                    : sqlite3_bind_text(raw, position, std::get<std::string>(parameter).data(),
                                        static_cast<int>(std::get<std::string>(parameter).size()), SQLITE_STATIC);
            if (bound != SQLITE_OK) return failure();
            ++position;
        }
        const SqliteRow row(raw);
        for (;;) {
            const int step = sqlite3_step(raw);
            if (step == SQLITE_DONE) return {};
            if (step != SQLITE_ROW) return failure();
            onRow(row);
        }
    }

    std::string_view tableListing() const override {
        // A virtual table's rows come from its module, not from the file.
        return "SELECT name, type = 'table' AND sql NOT LIKE 'CREATE VIRTUAL%' FROM sqlite_master"
               " WHERE type IN ('table', 'view')";
    }

    QueryResult beginRead() override {
        // A deferred transaction takes the shared lock at its first read and keeps one snapshot
        // until the end; it never asks for a write lock.
        if (sqlite3_exec(mDb, "BEGIN DEFERRED", nullptr, nullptr, nullptr) != SQLITE_OK) return failure();
        return {};
    }
    void endRead() override { sqlite3_exec(mDb, "COMMIT", nullptr, nullptr, nullptr); }

private:
    static int checkWork(void* self) {
        auto* connection = static_cast<SqliteConnection*>(self);
        return ++connection->mChecks > connection->mCheckLimit ? 1 : 0;
    }

    // What the connection's last failure was.
    QueryError failure() const {
        const int code = sqlite3_extended_errcode(mDb) & 0xFF;
        const char* message = sqlite3_errmsg(mDb);
        QueryError error;
        error.message = message ? message : "unknown SQLite error";
        if (code == SQLITE_INTERRUPT && mChecks > mCheckLimit)
            error.message = "the library answers more rows than its " + std::to_string(mFileBytes) +
                            " bytes can hold; the file is damaged";
        if (code == SQLITE_NOTADB)
            error.kind = QueryError::Kind::NotADatabase;
        else if (error.message.starts_with("no such table"))
            error.kind = QueryError::Kind::NoSuchTable;
        return error;
    }

    sqlite3* mDb;
    const std::int64_t mFileBytes;
    const std::int64_t mCheckLimit;
    std::int64_t mChecks = 0;  // of this query's work
};

// The library's bytes: the file and the write-ahead log beside it, whose pages a reader sees too.
std::int64_t libraryBytes(const std::filesystem::path& path, const struct stat& file) {
    struct stat log {};
    const std::string logPath = path.string() + "-wal";
    return file.st_size + (::stat(logPath.c_str(), &log) == 0 && S_ISREG(log.st_mode) ? log.st_size : 0);
}

}  // namespace

Result<std::unique_ptr<Connection>> openSqlite(const std::filesystem::path& path,
                                               std::chrono::milliseconds busyTimeout) {
    const std::string where = path.string();
    // SQLite's own message for a missing or unreadable file says less than errno does.
    struct stat facts {};
    if (::stat(path.c_str(), &facts) != 0)
        return LibraryError{LibraryError::Kind::CannotOpen, where + ": " + std::strerror(errno)};
    if (!S_ISREG(facts.st_mode))
        return LibraryError{LibraryError::Kind::NotALibrary, where + ": not a file"};
    sqlite3* db = nullptr;
    // One thread uses a connection, so SQLite need not lock its own mutex around every column read.
    const int opened = sqlite3_open_v2(fileUri(path).c_str(), &db,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr);
    if (opened != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(opened);
        sqlite3_close_v2(db);
        return LibraryError{LibraryError::Kind::CannotOpen, where + ": " + message};
    }
    sqlite3_busy_timeout(db, static_cast<int>(busyTimeout.count()));
    sqlite3_exec(db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
    return std::unique_ptr<Connection>(new SqliteConnection(db, libraryBytes(path, facts)));
}

}  // namespace DigikamLibrary
