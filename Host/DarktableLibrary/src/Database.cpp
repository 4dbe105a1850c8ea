// Reading without locks. Each read opens the files as immutable (SQLite then takes no lock at all), and
// counts only when it saw one state: no write transaction held either file when it began or ended, and
// neither file's change counter, which every commit of darktable's (a rollback journal, kept in memory)
// raises, moved in between. A commit writes the files only while it holds its reserved lock, so a read
// that overlapped one meets the lock or the raised counter and is made again.
#include "Database.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace DarktableLibrary {
namespace {

// The file change counter: four bytes, big-endian, at offset 24 of the database header.
constexpr int kChangeCounterOffset = 24;
constexpr auto kPoll = std::chrono::milliseconds(10);

// SQLite decodes %HH in a URI's path, and '?' or '#' would end it: every byte but letters, digits and
// "/-._~" is written as an escape, so any file name reaches the file system as it is.
std::string fileUri(const std::filesystem::path& path, std::string_view parameters) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const unsigned char c : path.native()) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xF];
        }
    }
    return uri + "?" + std::string(parameters);
}

// Why path cannot be read as a file, if it cannot.
std::optional<LibraryError> refusedFile(const std::filesystem::path& path, const std::string& where,
                                        const std::string& missing) {
    struct stat facts {};
    if (::stat(path.c_str(), &facts) != 0)
        return LibraryError{LibraryError::Kind::CannotOpen, where + ": " + (errno == ENOENT ? missing : std::strerror(errno))};
    if (!S_ISREG(facts.st_mode)) return LibraryError{LibraryError::Kind::NotALibrary, path.string() + ": not a file"};
    return std::nullopt;
}

// One thread uses a connection, so SQLite need not take its own mutex around every call.
constexpr int kReadOnly = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

}  // namespace

// A connection on one file that never runs a statement, and so never locks it: through SQLite's own file
// handle it asks whether another connection, in any process, holds the file's reserved lock, and reads
// the change counter.
struct Database::Watched {
    sqlite3* db = nullptr;
    sqlite3_file* file = nullptr;

    ~Watched() { sqlite3_close_v2(db); }

    static Result<std::unique_ptr<Watched>> of(const std::filesystem::path& path) {
        auto watched = std::make_unique<Watched>();
        const int opened = sqlite3_open_v2(fileUri(path, "mode=ro").c_str(), &watched->db, kReadOnly, nullptr);
        if (opened != SQLITE_OK)
            return LibraryError{LibraryError::Kind::CannotOpen,
                                path.string() + ": " + (watched->db ? sqlite3_errmsg(watched->db) : sqlite3_errstr(opened))};
        if (sqlite3_file_control(watched->db, "main", SQLITE_FCNTL_FILE_POINTER, &watched->file) != SQLITE_OK ||
            !watched->file || !watched->file->pMethods)
            return LibraryError{LibraryError::Kind::CannotOpen, path.string() + ": SQLite opens no file for it"};
        return watched;
    }
    // A file whose lock cannot be asked about counts as written to.
    bool writing() const {
        int reserved = 0;
        return file->pMethods->xCheckReservedLock(file, &reserved) != SQLITE_OK || reserved != 0;
    }
    std::uint32_t changeCounter() const {
        unsigned char bytes[4] = {};
        // A file too short for a header reads as zeros.
        file->pMethods->xRead(file, bytes, sizeof bytes, kChangeCounterOffset);
        return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
    }
};

std::optional<std::int64_t> Row::integer(int column) const {
    if (sqlite3_column_type(mStatement, column) == SQLITE_NULL) return std::nullopt;
    return sqlite3_column_int64(mStatement, column);
}

std::optional<std::string_view> Row::text(int column) const {
    if (sqlite3_column_type(mStatement, column) == SQLITE_NULL) return std::nullopt;
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(mStatement, column));
    return std::string_view(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(mStatement, column)));
}

Connection::~Connection() { sqlite3_close_v2(mDb); }

QueryResult Connection::query(std::string_view sql, std::span<const std::int64_t> parameters,
                              const std::function<void(const Row&)>& onRow) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(mDb, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK)
        return lastError();
    const Statement statement(raw);
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (sqlite3_bind_int64(raw, static_cast<int>(i + 1), parameters[i]) != SQLITE_OK) return lastError();
    const Row row(raw);
    for (;;) {
        const int step = sqlite3_step(raw);
        if (step == SQLITE_DONE) return {};
        if (step != SQLITE_ROW) return lastError();
        onRow(row);
    }
}

QueryError Connection::lastError() const {
    QueryError error;
    const char* message = mDb ? sqlite3_errmsg(mDb) : nullptr;
    error.message = message ? message : "out of memory";
    if (mDb && (sqlite3_extended_errcode(mDb) & 0xFF) == SQLITE_NOTADB)
        error.kind = QueryError::Kind::NotADatabase;
    else if (error.message.starts_with("no such table"))
        error.kind = QueryError::Kind::NoSuchTable;
    return error;
}

Result<std::unique_ptr<Database>> Database::open(const std::filesystem::path& library, std::chrono::milliseconds patience) {
    const std::string where = library.string();
    if (auto refused = refusedFile(library, where, std::strerror(ENOENT))) return *refused;
    std::unique_ptr<Database> database(new Database(patience));
    database->mLibrary = library;
    auto watched = Watched::of(library);
    if (!watched) return watched.error();
    database->mWatchedLibrary = std::move(watched.value());
    return database;
}

Database::Database(std::chrono::milliseconds patience) : mPatience(patience) {}

Database::~Database() = default;

Foundation::Result<void, LibraryError> Database::attachData(const std::filesystem::path& data, const std::string& where) {
    if (auto refused = refusedFile(data, where, "its data.db (" + data.string() +
                                                    ") is missing; darktable keeps the library's tags there"))
        return *refused;
    auto watched = Watched::of(data);
    if (!watched) return watched.error();
    mWatchedData = std::move(watched.value());
    mData = data;
    // Attaching reads the file's header, and so tells a database from anything else.
    const auto attached = read([](Connection&) -> QueryResult { return {}; });
    if (attached) return {};
    if (attached.error().kind == QueryError::Kind::NotADatabase)
        return LibraryError{LibraryError::Kind::NotALibrary, data.string() + ": not darktable's data.db (not a database)"};
    return LibraryError{LibraryError::Kind::CannotOpen, data.string() + ": " + attached.error().message};
}

Foundation::Result<std::unique_ptr<Connection>, QueryError> Database::connect() const {
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(fileUri(mLibrary, "mode=ro&immutable=1").c_str(), &db, kReadOnly, nullptr);
    std::unique_ptr<Connection> connection(new Connection(db));
    if (opened != SQLITE_OK) return connection->lastError();
    sqlite3_exec(db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
    if (mData.empty()) return connection;
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(db, "ATTACH DATABASE ? AS data", -1, &raw, nullptr);
    const Statement attach(raw);
    const std::string uri = fileUri(mData, "mode=ro&immutable=1");
    if (!attach || sqlite3_bind_text(raw, 1, uri.data(), static_cast<int>(uri.size()), SQLITE_STATIC) != SQLITE_OK ||
        sqlite3_step(raw) != SQLITE_DONE)
        return connection->lastError();
    return connection;
}

bool Database::writing() const {
    return mWatchedLibrary->writing() || (mWatchedData && mWatchedData->writing());
}

std::uint64_t Database::changes() const {
    return std::uint64_t{mWatchedLibrary->changeCounter()} << 32 | (mWatchedData ? mWatchedData->changeCounter() : 0);
}

QueryResult Database::read(const std::function<QueryResult(Connection&)>& reads) {
    const auto deadline = std::chrono::steady_clock::now() + mPatience;
    for (;;) {
        const std::uint64_t before = changes();
        if (!writing()) {
            QueryResult result;
            {
                auto connection = connect();
                result = connection ? reads(*connection.value()) : QueryResult(connection.error());
            }
            if (!writing() && changes() == before) return result;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return QueryError{QueryError::Kind::Other,
                              "the library is locked by a write of darktable's (waited " +
                                  std::to_string(mPatience.count()) + " ms)"};
        std::this_thread::sleep_for(kPoll);
    }
}

}  // namespace DarktableLibrary
