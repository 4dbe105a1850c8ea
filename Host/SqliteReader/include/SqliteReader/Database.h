// A photo application's SQLite library, read-only, while the application may keep writing it:
// statements with bound parameters and their rows, one state across several statements, why a
// statement failed, and the wait for the application's lock. SQLite itself lies in a shared object
// loaded on the first open, so a run that reads no library never loads it.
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
#include "ImageSource/LibraryError.h"

namespace SqliteReader {

using LibraryError = ImageSource::LibraryError;
template <class T>
using Result = ImageSource::LibraryResult<T>;

/// A value bound to a statement's "?" placeholder, in order.
using Parameter = std::variant<std::int64_t, std::string>;

/// One result row, columns by position from 0; none stands for NULL. Valid during the row's callback.
class Row {
public:
    virtual std::optional<std::int64_t> integer(int column) const = 0;
    virtual std::optional<std::string_view> text(int column) const = 0;

protected:
    ~Row() = default;
};

/// Why a statement failed.
struct QueryError {
    enum class Kind {
        NoSuchTable,   ///< the schema lacks a table the statement reads
        NotADatabase,  ///< the file is no SQLite database
        Locked,        ///< the application held its lock for longer than the reader waits
        Unfinished,    ///< a write the application did not finish (it stopped) left the file half-written
        Other,         ///< a damaged file, a failure of the system
    };
    Kind kind = Kind::Other;
    std::string message;
};

using QueryResult = Foundation::Result<void, QueryError>;

/// Runs statements on one connection.
class Statements {
public:
    /// Runs sql with parameters bound to its placeholders in order, calling onRow for every row.
    virtual QueryResult query(std::string_view sql, std::span<const Parameter> parameters,
                              const std::function<void(const Row&)>& onRow) = 0;
    QueryResult query(std::string_view sql, const std::function<void(const Row&)>& onRow) {
        return query(sql, {}, onRow);
    }

protected:
    ~Statements() = default;
};

/// How a library is read.
struct Options {
    /// The application that writes the library, as messages name it ("digiKam").
    std::string application = "another program";
    /// How long a statement waits in all for the application's lock to go, or a lock-free read for the
    /// application to stop writing, before it fails with Locked.
    std::chrono::milliseconds patience{60000};
    /// Told once a wait has lasted a second ("Waiting for digiKam to finish writing the library"), so
    /// that a front end can say why nothing moves.
    std::function<void(const std::string&)> waiting;
    /// Where a warning goes (a library read as it is on disk may lack its newest changes); empty means
    /// Foundation::Log.
    std::function<void(const std::string&)> warn;
    /// Reads without ever taking a lock, for an application that does not wait for a reader's: each
    /// read opens the files as immutable and is made again when the application wrote meanwhile. A file
    /// with a hot journal fails with Unfinished; a WAL library, whose readers never hold back a writer,
    /// is read with locks.
    bool lockFree = false;
};

/// An open library file, never written nor created.
class Database : public Statements {
public:
    virtual ~Database() = default;

    /// Adds the database file path to every statement as schema name, opened as the library is.
    /// Errors: NotADatabase for a file that is no database, Other for one that cannot be opened.
    virtual QueryResult attach(const std::filesystem::path& path, std::string_view name) = 0;

    /// Runs reads so that they see one state of the files (their error answered as it is). A locking
    /// database holds its snapshot for them; a lock-free one makes them again, on a connection of their
    /// own, until no write of the application's overlapped them.
    virtual QueryResult read(const std::function<QueryResult(Statements&)>& reads) = 0;

    /// Holds one snapshot across the statements run while it lives (not for a lock-free database, whose
    /// reads go through read()): its first statement takes the shared lock, it never asks for a write lock.
    class Snapshot {
    public:
        explicit Snapshot(Database& database) : mDatabase(database) {}
        ~Snapshot() {
            if (mOpen) mDatabase.endSnapshot();
        }
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;
        QueryResult begin() {
            QueryResult begun = mDatabase.beginSnapshot();
            mOpen = begun.ok();
            return begun;
        }

    private:
        Database& mDatabase;
        bool mOpen = false;
    };
    virtual QueryResult beginSnapshot() = 0;
    virtual void endSnapshot() = 0;
};

/// Opens the library file path read-only. A WAL library whose -wal or -shm file cannot be made or
/// written (a folder the user may not write) is read as SQLite reads read-only media: as the file
/// holds it, with a warning when a -wal file holds changes that are then not seen. Errors: CannotOpen
/// naming errno's reason for a missing or unreadable path (or why SQLite cannot be loaded),
/// NotALibrary for anything but a regular file; each "<path>: <reason>".
Result<std::unique_ptr<Database>> open(const std::filesystem::path& path, Options options = {});

/// "waited 60 s", "waited 1.5 s": how messages tell a wait, to a tenth of a second.
inline std::string waitedText(std::chrono::milliseconds waited) {
    const auto tenths = (waited.count() + 50) / 100;
    return "waited " + std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") + " s";
}

}  // namespace SqliteReader
