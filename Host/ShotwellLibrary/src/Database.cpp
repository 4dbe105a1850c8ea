// The read-only connection, through libsqlite3.
#include "Database.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace ShotwellLibrary {
namespace {

struct StatementCloser {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

}  // namespace

std::optional<std::int64_t> Row::integer(int column) const {
    if (sqlite3_column_type(mStatement, column) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int64(mStatement, column);
}

std::optional<std::string_view> Row::text(int column) const {
    if (sqlite3_column_type(mStatement, column) == SQLITE_NULL) return std::nullopt;
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(mStatement, column));
    return std::string_view(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(mStatement, column)));
}

Result<std::unique_ptr<Database>> Database::open(const std::filesystem::path& path,
                                                 std::chrono::milliseconds busyTimeout) {
    const std::string where = path.string();
    // SQLite's own message for a missing or unreadable file says less than errno does.
    struct stat facts {};
    if (::stat(path.c_str(), &facts) != 0)
        return LibraryError{LibraryError::Kind::CannotOpen, where + ": " + std::strerror(errno)};
    if (!S_ISREG(facts.st_mode)) return LibraryError{LibraryError::Kind::NotALibrary, where + ": not a file"};
    // An absolute name never reads as a "file:" URI, whatever SQLite was built to accept.
    std::error_code failed;
    const auto absolute = std::filesystem::absolute(path, failed);
    sqlite3* db = nullptr;
    // One thread uses a connection, so SQLite need not lock its own mutex around every column read.
    const int opened = sqlite3_open_v2(failed ? path.c_str() : absolute.c_str(), &db,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (opened != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(opened);
        sqlite3_close_v2(db);
        return LibraryError{LibraryError::Kind::CannotOpen, where + ": " + message};
    }
    sqlite3_busy_timeout(db, static_cast<int>(busyTimeout.count()));
    sqlite3_exec(db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
    return std::unique_ptr<Database>(new Database(db));
}

Database::~Database() { sqlite3_close_v2(mDb); }

QueryResult Database::query(std::string_view sql, std::span<const Parameter> parameters,
                            const std::function<void(const Row&)>& onRow) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(mDb, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK)
        return failure();
    std::unique_ptr<sqlite3_stmt, StatementCloser> statement(raw);
    int position = 1;
    for (const auto& parameter : parameters) {
        const auto* text = std::get_if<std::string>(&parameter);
        const int bound = text ? sqlite3_bind_text(raw, position, text->data(), static_cast<int>(text->size()), SQLITE_STATIC)
                               : sqlite3_bind_int64(raw, position, std::get<std::int64_t>(parameter));
        if (bound != SQLITE_OK) return failure();
        ++position;
    }
    const Row row(raw);
    for (;;) {
        const int step = sqlite3_step(raw);
        if (step == SQLITE_DONE) return {};
        if (step != SQLITE_ROW) return failure();
        onRow(row);
    }
}

QueryFailure Database::failure() const {
    const char* message = sqlite3_errmsg(mDb);
    return {(sqlite3_extended_errcode(mDb) & 0xFF) == SQLITE_NOTADB, message ? message : "unknown SQLite error"};
}

QueryResult Database::Snapshot::begin() {
    if (sqlite3_exec(mDatabase.mDb, "BEGIN DEFERRED", nullptr, nullptr, nullptr) != SQLITE_OK)
        return mDatabase.failure();
    mOpen = true;
    return {};
}

Database::Snapshot::~Snapshot() {
    if (mOpen) sqlite3_exec(mDatabase.mDb, "COMMIT", nullptr, nullptr, nullptr);
}

}  // namespace ShotwellLibrary
