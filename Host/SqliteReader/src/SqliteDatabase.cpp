// The libraries' SQLite files through libsqlite3, in the shared object that holds it.
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Foundation/Log.h"
#include "Opener.h"

namespace SqliteReader {
namespace {

using Clock = std::chrono::steady_clock;

// A wait this long is told (Options::waiting); a shorter one passes unnoticed.
constexpr auto kNoticeAfter = std::chrono::seconds(1);
// How often a lock-free read looks again whether the application still writes.
constexpr auto kPoll = std::chrono::milliseconds(10);
// The pauses between a waiting statement's tries: short first, as most writes are.
constexpr int kPauses[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};

// One thread uses a connection, so SQLite need not take its own mutex around every call.
constexpr int kReadOnly = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
constexpr const char* kLocking = "mode=ro";
// SQLite's way for read-only media: the file read as it is, without locks, a -wal or -shm file.
constexpr const char* kImmutable = "mode=ro&immutable=1";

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

// The size of path's write-ahead log, 0 without one.
std::int64_t logBytes(const std::filesystem::path& path) {
    struct stat log {};
    const std::string logPath = path.string() + "-wal";
    return ::stat(logPath.c_str(), &log) == 0 && S_ISREG(log.st_mode) ? log.st_size : 0;
}

// The rollback journal of path when it may be hot: left by a write that ended before it committed or
// undid its changes (the application stopped), so that the file holds part of that write. It may be
// when it exists with a header that is not zeroed (a truncated or persisted journal is that of a
// finished write); it is only when no writer holds the reserved lock meanwhile, as a writer's own journal
// is in use. SQLite undoes a hot journal on the next read that takes locks; one that takes none would
// read the half-written pages. Answered as what tells one journal from the next: its size and time.
std::optional<std::string> journalLeft(const std::filesystem::path& path) {
    const std::string journal = path.string() + "-journal";
    FILE* file = std::fopen(journal.c_str(), "rb");
    if (file == nullptr) return std::nullopt;
    struct stat facts {};
    const bool stated = ::fstat(::fileno(file), &facts) == 0;
    const int first = std::fgetc(file);
    std::fclose(file);
    if (!stated || first == EOF || first == 0) return std::nullopt;
    return std::to_string(facts.st_size) + " " + std::to_string(facts.st_mtim.tv_sec) + "." +
           std::to_string(facts.st_mtim.tv_nsec);
}

// Whether path is a WAL library: its header's file format write and read versions are 2.
bool walLibrary(const std::filesystem::path& path) {
    unsigned char header[20] = {};
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    const std::size_t got = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    return got == sizeof header && header[18] == 2 && header[19] == 2;
}

// A file's bytes with its write-ahead log's, whose pages a reader sees too.
std::int64_t fileBytes(const std::filesystem::path& path) {
    struct stat file {};
    return (::stat(path.c_str(), &file) == 0 ? file.st_size : 0) + logBytes(path);
}

std::string lockedMessage(const Options& options, std::chrono::milliseconds waited) {
    return "the library is locked by " + options.application + " (" + waitedText(waited) + "); try again when " +
           options.application + " has finished writing";
}

std::string unfinishedMessage(const Options& options, const std::filesystem::path& path) {
    return path.filename().string() + "-journal holds a write that " + options.application +
           " did not finish; open the library in " + options.application +
           " once, which completes or undoes it, then try again";
}

std::string waitingNotice(const Options& options) {
    return "Waiting for " + options.application + " to finish writing the library\u2026";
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

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// How much work a query may take: steps of SQLite's machine for each byte of the library's files.
// Stored rows take many bytes each and a step or a few to read, so a query stays far below this; a
// damaged file whose pages lead to the same rows again and again does not, and is stopped.
constexpr std::int64_t kStepsPerByte = 16;
constexpr int kStepsPerCheck = 1000;

// One read-only connection: a statement that meets a lock waits for it up to the patience, telling so
// once it has waited a while.
class Connection final : public Statements {
public:
    // Opens uri; on failure, answers the connection with the reason (failure()) all the same.
    Connection(const std::string& uri, std::int64_t bytes, const Options& options) : mOptions(options) {
        mOpened = sqlite3_open_v2(uri.c_str(), &mDb, kReadOnly, nullptr);
        if (!mDb) return;
        addBytes(bytes);
        sqlite3_progress_handler(mDb, kStepsPerCheck, &Connection::checkWork, this);
        sqlite3_busy_handler(mDb, &Connection::onBusy, this);
        sqlite3_exec(mDb, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
    }
    ~Connection() { sqlite3_close_v2(mDb); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool opened() const { return mOpened == SQLITE_OK; }
    void addBytes(std::int64_t bytes) {
        mBytes += bytes;
        mCheckLimit = std::max<std::int64_t>(1, mBytes * kStepsPerByte / kStepsPerCheck);
    }

    QueryResult query(std::string_view sql, std::span<const Parameter> parameters,
                      const std::function<void(const Row&)>& onRow) override {
        start();
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(mDb, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK)
            return failure();
        const Statement statement(raw);
        int position = 1;
        for (const auto& parameter : parameters) {
            const auto* text = std::get_if<std::string>(&parameter);
            const int bound = text ? sqlite3_bind_text(raw, position, text->data(), static_cast<int>(text->size()),
                                                       SQLITE_STATIC)
                                   : sqlite3_bind_int64(raw, position, std::get<std::int64_t>(parameter));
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

    QueryResult run(const char* sql) {
        start();
        return sqlite3_exec(mDb, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? QueryResult() : QueryResult(failure());
    }

    QueryResult attach(const std::string& uri, std::string_view name) {
        start();
        sqlite3_stmt* raw = nullptr;
        const std::string sql = "ATTACH DATABASE ? AS \"" + std::string(name) + "\"";
        if (sqlite3_prepare_v2(mDb, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) return failure();
        const Statement statement(raw);
        if (sqlite3_bind_text(raw, 1, uri.data(), static_cast<int>(uri.size()), SQLITE_STATIC) != SQLITE_OK ||
            sqlite3_step(raw) != SQLITE_DONE)
            return failure();
        return {};
    }

    // The reason of the last failure: of the open, else of the last statement.
    QueryError failure() const {
        QueryError error;
        if (!mDb) {
            error.message = sqlite3_errstr(mOpened);
            return error;
        }
        const int code = sqlite3_extended_errcode(mDb) & 0xFF;
        const char* message = sqlite3_errmsg(mDb);
        error.message = message ? message : "unknown SQLite error";
        if (code == SQLITE_INTERRUPT && mChecks > mCheckLimit) {
            error.message = "the library answers more rows than its " + std::to_string(mBytes) +
                            " bytes can hold; the file is damaged";
        } else if (code == SQLITE_BUSY) {
            error.kind = QueryError::Kind::Locked;
            if (mGaveUp) error.message = lockedMessage(mOptions, mOptions.patience);
        } else if (code == SQLITE_NOTADB) {
            error.kind = QueryError::Kind::NotADatabase;
        } else if (error.message.starts_with("no such table")) {
            error.kind = QueryError::Kind::NoSuchTable;
        }
        return error;
    }
    // Whether the last failure came of a file SQLite could not write or make (a -shm or -wal file).
    bool failedForWriting() const {
        const int code = mDb ? sqlite3_extended_errcode(mDb) & 0xFF : mOpened;
        return code == SQLITE_READONLY || code == SQLITE_CANTOPEN;
    }

private:
    void start() {
        mChecks = 0;
        mGaveUp = false;
    }

    static int checkWork(void* self) {
        auto* connection = static_cast<Connection*>(self);
        return ++connection->mChecks > connection->mCheckLimit ? 1 : 0;
    }

    // SQLite asks again and again while another connection's lock keeps a statement from going on,
    // tries counted from 0 for each lock it waits for.
    static int onBusy(void* self, int tries) {
        auto& connection = *static_cast<Connection*>(self);
        const auto now = Clock::now();
        if (tries == 0) {
            connection.mWaitStarted = now;
            connection.mNoticed = false;
        }
        const auto waited = now - connection.mWaitStarted;
        if (waited >= connection.mOptions.patience) {
            connection.mGaveUp = true;
            return 0;
        }
        if (waited >= kNoticeAfter && connection.mOptions.waiting && !connection.mNoticed) {
            connection.mNoticed = true;
            connection.mOptions.waiting(waitingNotice(connection.mOptions));
        }
        const auto pause = std::chrono::milliseconds(kPauses[std::min<std::size_t>(tries, std::size(kPauses) - 1)]);
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, connection.mOptions.patience - waited));
        return 1;
    }

    const Options& mOptions;
    sqlite3* mDb = nullptr;
    int mOpened = SQLITE_OK;
    std::int64_t mBytes = 0;
    std::int64_t mCheckLimit = 1;
    std::int64_t mChecks = 0;  // of this statement's work
    bool mGaveUp = false;      // this statement waited all its patience
    bool mNoticed = false;     // this wait was told
    Clock::time_point mWaitStarted;
};

// A library read with SQLite's locks: a statement waits for the application's write lock.
class LockingDatabase final : public Database {
public:
    LockingDatabase(Options options, const char* mode) : mOptions(std::move(options)), mMode(mode) {}

    // Opens path in mode; the connection tells why when it could not.
    Connection& connect(const std::filesystem::path& path) {
        mConnection = std::make_unique<Connection>(fileUri(path, mMode), fileBytes(path), mOptions);
        return *mConnection;
    }
    const Options& options() const { return mOptions; }

    QueryResult query(std::string_view sql, std::span<const Parameter> parameters,
                      const std::function<void(const Row&)>& onRow) override {
        return mConnection->query(sql, parameters, onRow);
    }
    QueryResult attach(const std::filesystem::path& path, std::string_view name) override {
        auto attached = mConnection->attach(fileUri(path, mMode), name);
        if (attached) mConnection->addBytes(fileBytes(path));
        return attached;
    }
    QueryResult read(const std::function<QueryResult(Statements&)>& reads) override {
        Snapshot snapshot(*this);
        if (auto begun = snapshot.begin(); !begun) return begun;
        return reads(*mConnection);
    }
    // A deferred transaction takes the shared lock at its first read and keeps one snapshot until the end.
    QueryResult beginSnapshot() override { return mConnection->run("BEGIN DEFERRED"); }
    void endSnapshot() override { static_cast<void>(mConnection->run("COMMIT")); }

private:
    Options mOptions;
    const char* mMode;
    std::unique_ptr<Connection> mConnection;
};

// A connection on one file that never runs a statement, and so never locks it: through SQLite's own file
// handle it asks whether another connection, in any process, holds the file's reserved lock, and reads
// the change counter, which every commit raises.
class Watched {
public:
    ~Watched() { sqlite3_close_v2(mDb); }

    static Foundation::Result<std::unique_ptr<Watched>, QueryError> of(const std::filesystem::path& path) {
        std::unique_ptr<Watched> watched(new Watched);
        const int opened = sqlite3_open_v2(fileUri(path, kLocking).c_str(), &watched->mDb, kReadOnly, nullptr);
        if (opened != SQLITE_OK)
            return QueryError{QueryError::Kind::Other, watched->mDb ? sqlite3_errmsg(watched->mDb) : sqlite3_errstr(opened)};
        if (sqlite3_file_control(watched->mDb, "main", SQLITE_FCNTL_FILE_POINTER, &watched->mFile) != SQLITE_OK ||
            !watched->mFile || !watched->mFile->pMethods)
            return QueryError{QueryError::Kind::Other, "SQLite opens no file for it"};
        return watched;
    }
    // A file whose lock cannot be asked about counts as written to.
    bool writing() const {
        int reserved = 0;
        return mFile->pMethods->xCheckReservedLock(mFile, &reserved) != SQLITE_OK || reserved != 0;
    }
    // The file change counter: four bytes, big-endian, at offset 24 of the header; zeros for a file too short.
    std::uint32_t changeCounter() const {
        unsigned char bytes[4] = {};
        mFile->pMethods->xRead(mFile, bytes, sizeof bytes, 24);
        return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
    }

private:
    Watched() = default;
    sqlite3* mDb = nullptr;
    sqlite3_file* mFile = nullptr;
};

// Reading without locks. Each read opens the files as immutable (SQLite then takes no lock at all), and
// counts only when it saw one state: no write transaction held a file when it began or ended, and no
// file's change counter moved in between. A commit writes the files only while it holds its reserved
// lock (with a rollback journal, as such an application keeps), so a read that overlapped one meets the
// lock or the raised counter and is made again.
class LockFreeDatabase final : public Database {
public:
    static Foundation::Result<std::unique_ptr<LockFreeDatabase>, QueryError> of(const std::filesystem::path& path,
                                                                               Options options) {
        std::unique_ptr<LockFreeDatabase> database(new LockFreeDatabase(std::move(options)));
        if (auto added = database->add(path, "main"); !added) return added.error();
        return database;
    }

    QueryResult query(std::string_view sql, std::span<const Parameter> parameters,
                      const std::function<void(const Row&)>& onRow) override {
        return read([&](Statements& statements) { return statements.query(sql, parameters, onRow); });
    }
    // Attaching reads the file's header, and so tells a database from anything else.
    QueryResult attach(const std::filesystem::path& path, std::string_view name) override {
        if (auto added = add(path, name); !added) return added;
        auto made = read([](Statements&) -> QueryResult { return {}; });
        if (!made) mFiles.pop_back();
        return made;
    }
    QueryResult read(const std::function<QueryResult(Statements&)>& reads) override {
        const auto started = Clock::now();
        bool noticed = false;
        std::vector<std::optional<std::string>> lastJournals;
        bool lookedAgain = false;
        for (;;) {
            const std::vector<std::uint32_t> before = changes();
            // A journal seen unchanged on two turns with no write holding the files between them is that
            // of a write cut short; a write that starts meanwhile takes the lock, or gives the journal
            // another size or time.
            std::vector<std::optional<std::string>> journals;
            for (const File& file : mFiles) journals.push_back(journalLeft(file.path));
            if (!writing()) {
                for (std::size_t i = 0; i < mFiles.size(); ++i)
                    if (journals[i] && i < lastJournals.size() && lastJournals[i] == journals[i])
                        return QueryError{QueryError::Kind::Unfinished, unfinishedMessage(mOptions, mFiles[i].path)};
            }
            const bool journalSeen =
                std::any_of(journals.begin(), journals.end(), [](const auto& journal) { return journal.has_value(); });
            const bool firstSight = journalSeen && lastJournals.empty() && !writing();
            lastJournals = writing() ? decltype(journals){} : std::move(journals);
            // The second look comes whatever the patience left.
            if (firstSight && !lookedAgain) {
                lookedAgain = true;
                std::this_thread::sleep_for(kPoll);
                continue;
            }
            if (!journalSeen && !writing()) {
                QueryResult result;
                {
                    Connection connection(fileUri(mFiles.front().path, kImmutable), 0, mOptions);
                    result = connect(connection);
                    if (result) result = reads(connection);
                }
                if (!writing() && changes() == before) return result;
            }
            const auto waited = Clock::now() - started;
            if (waited >= mOptions.patience)
                return QueryError{QueryError::Kind::Locked, lockedMessage(mOptions, mOptions.patience)};
            if (waited >= kNoticeAfter && mOptions.waiting && !noticed) {
                noticed = true;
                mOptions.waiting(waitingNotice(mOptions));
            }
            std::this_thread::sleep_for(kPoll);
        }
    }
    QueryResult beginSnapshot() override {
        return QueryError{QueryError::Kind::Other, "a library read without locks holds no snapshot"};
    }
    void endSnapshot() override {}

private:
    struct File {
        std::filesystem::path path;
        std::string name;
        std::unique_ptr<Watched> watched;
    };

    explicit LockFreeDatabase(Options options) : mOptions(std::move(options)) {}

    QueryResult add(const std::filesystem::path& path, std::string_view name) {
        auto watched = Watched::of(path);
        if (!watched) return watched.error();
        mFiles.push_back({path, std::string(name), std::move(watched.value())});
        return {};
    }
    QueryResult connect(Connection& connection) const {
        if (!connection.opened()) return connection.failure();
        for (const File& file : mFiles) {
            connection.addBytes(fileBytes(file.path));
            if (file.name == "main") continue;
            if (auto attached = connection.attach(fileUri(file.path, kImmutable), file.name); !attached) return attached;
        }
        return {};
    }
    bool writing() const {
        return std::any_of(mFiles.begin(), mFiles.end(), [](const File& file) { return file.watched->writing(); });
    }
    std::vector<std::uint32_t> changes() const {
        std::vector<std::uint32_t> counters;
        for (const File& file : mFiles) counters.push_back(file.watched->changeCounter());
        return counters;
    }

    Options mOptions;
    std::vector<File> mFiles;
};

// The first read of a library: a WAL library needs its -shm file, which SQLite makes (or takes over)
// when it is missing or left by a reader that is gone; in a folder the user cannot write, or with a
// -shm file of another user's, that fails.
constexpr const char* kFirstRead = "SELECT count(*) FROM sqlite_master";

}  // namespace

Result<std::unique_ptr<Database>> openWithSqlite(const std::filesystem::path& path, Options options) {
    const std::string where = path.string();
    // SQLite's own message for a missing or unreadable file says less than errno does.
    struct stat facts {};
    if (::stat(path.c_str(), &facts) != 0)
        return LibraryError{LibraryError::Kind::CannotOpen, where + ": " + std::strerror(errno)};
    if (!S_ISREG(facts.st_mode)) return LibraryError{LibraryError::Kind::NotALibrary, where + ": not a file"};
    if (!options.warn) options.warn = [](const std::string& message) { Foundation::Log(message); };

    // A WAL library's readers never hold its writers back, and its newest changes are in the -wal file,
    // which a read without locks would not see: it is read with locks.
    if (options.lockFree && walLibrary(path)) options.lockFree = false;
    if (options.lockFree) {
        auto database = LockFreeDatabase::of(path, std::move(options));
        if (!database) return LibraryError{LibraryError::Kind::CannotOpen, where + ": " + database.error().message};
        return std::unique_ptr<Database>(std::move(database.value()));
    }

    auto locking = std::make_unique<LockingDatabase>(options, kLocking);
    Connection* connection = &locking->connect(path);
    if (!connection->opened()) return LibraryError{LibraryError::Kind::CannotOpen, where + ": " + connection->failure().message};
    const auto noRows = [](const Row&) {};
    auto first = connection->query(kFirstRead, {}, noRows);
    if (!first && first.error().kind == QueryError::Kind::Locked)
        return LibraryError{LibraryError::Kind::ReadFailed, where + ": " + first.error().message};
    if (!first && connection->failedForWriting()) {
        // SQLite would undo a write cut short first, which a read-only open cannot; read as the file holds
        // it, the library would be half-written.
        if (journalLeft(path))
            return LibraryError{LibraryError::Kind::ReadFailed, where + ": " + unfinishedMessage(options, path)};
        auto immutable = std::make_unique<LockingDatabase>(std::move(options), kImmutable);
        Connection& asOnDisk = immutable->connect(path);
        if (asOnDisk.opened() && asOnDisk.query(kFirstRead, {}, noRows)) {
            if (const std::int64_t pending = logBytes(path); pending > 0)
                immutable->options().warn(where + ": read as the file holds it, without the " + std::to_string(pending) +
                                          " bytes of changes in its -wal file, which SQLite cannot open for " +
                                          "reading here (" + first.error().message + ")");
            return std::unique_ptr<Database>(std::move(immutable));
        }
        // A library unreadable either way tells why it failed first, and that the other way failed too.
        return LibraryError{LibraryError::Kind::ReadFailed,
                            where + ": " + first.error().message + "; read as the file holds it: " +
                                (asOnDisk.opened() ? asOnDisk.failure().message : "cannot open it")};
    }
    return std::unique_ptr<Database>(std::move(locking));
}

}  // namespace SqliteReader

extern "C" __attribute__((visibility("default"))) const SqliteReader::Opener gleanerySqliteReader{
    SqliteReader::openWithSqlite};
