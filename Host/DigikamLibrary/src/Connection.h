// What the reader asks of a database: run a statement with bound parameters, visit its rows.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "Foundation/Result.h"
#include "DigikamLibrary/LibraryError.h"
#include "SqliteReader/Database.h"

namespace DigikamLibrary {

// Statements, rows and failures are those of every library's SQLite file, the server's too.
using Parameter = SqliteReader::Parameter;
using Row = SqliteReader::Row;
using QueryError = SqliteReader::QueryError;
using QueryResult = SqliteReader::QueryResult;

/// The ReadFailed error of a statement that failed during step ("reading the photos"):
/// "<where>: <step>: <reason>", so that a lost connection tells what was being read.
inline LibraryError readFailed(const std::string& where, std::string_view step, const QueryError& error) {
    return {LibraryError::Kind::ReadFailed, where + ": " + std::string(step) + ": " + error.message};
}

/// An open connection, used for reading only.
class Connection {
public:
    virtual ~Connection() = default;

    /// Runs sql with parameters bound to its placeholders in order, calling onRow for every row.
    virtual QueryResult query(std::string_view sql, std::span<const Parameter> parameters,
                              const std::function<void(const Row&)>& onRow) = 0;
    /// A statement whose rows are the name of each table and view of the database and 1 when its rows
    /// are stored in it, else 0: those of a view or a virtual table are made as they are read, maybe
    /// without end.
    virtual std::string_view tableListing() const = 0;
    /// Starts a read that sees one state of the library across several queries.
    virtual QueryResult beginRead() = 0;
    /// Ends it, giving up its locks.
    virtual void endRead() = 0;
};

/// Holds a read open for a scope.
class ReadScope {
public:
    explicit ReadScope(Connection& connection) : mConnection(connection) {}
    ~ReadScope() {
        if (mOpen) mConnection.endRead();
    }
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;
    QueryResult begin() {
        QueryResult begun = mConnection.beginRead();
        mOpen = begun.ok();
        return begun;
    }

private:
    Connection& mConnection;
    bool mOpen = false;
};

}  // namespace DigikamLibrary
