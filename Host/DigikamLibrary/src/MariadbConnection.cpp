// A read-only connection to a MariaDB/MySQL server, through MariaDB Connector/C's prepared statements.
#include "MariadbConnection.h"

#include <mysql.h>
#include <mysqld_error.h>
#include <errmsg.h>

#include <charconv>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace DigikamLibrary {
namespace {

// The client library's global state, set up once before the first connection and freed at exit.
struct ClientLibrary {
    ClientLibrary() { mysql_library_init(0, nullptr, nullptr); }
    ~ClientLibrary() { mysql_library_end(); }
};

// Callers must run this before touching the client library. The static is built on the first call
// only, and C++ makes threads that arrive at the same time wait until its constructor has
// finished.
void initialiseClientLibrary() {
    static ClientLibrary library;
}

// Every column is fetched as text: the client converts numbers and dates, and one buffer kind serves all.
struct Column {
    // Parentheses matter here: they make 64 bytes, where braces would make a single char of value
    // 64. The size is only a start, as query grows it for longer values.
    std::vector<char> buffer = std::vector<char>(64);
    // The full length of the value, even when it exceeds the buffer; query sizes the larger buffer
    // from it.
    unsigned long length = 0;
    my_bool isNull = 0;
    my_bool truncated = 0;
};

// A view of the columns that query fetches into. One object serves all rows of a statement, so a
// string_view taken from it holds only until the next fetch overwrites or moves the buffer; a
// caller that keeps text must copy it.
class MariadbRow final : public Row {
public:
    explicit MariadbRow(const std::vector<Column>& columns) : mColumns(columns) {}
    std::optional<std::int64_t> integer(int column) const override {
        const auto value = text(column);
        if (!value) return std::nullopt;
        std::int64_t number = 0;
        const auto [end, problem] = std::from_chars(value->data(), value->data() + value->size(), number);
        // The whole text must be a number that fits: "42" gives 42, while "42a", "3.5", an empty
        // text and an overflow give nullopt, just as NULL does.
        if (problem != std::errc() || end != value->data() + value->size()) return std::nullopt;
        return number;
    }
    std::optional<std::string_view> text(int column) const override {
        // Columns count from 0 in the order of the SELECT; the index is not checked, so it must be
        // below the number of selected columns.
        const Column& held = mColumns[static_cast<std::size_t>(column)];
        if (held.isNull) return std::nullopt;
        return std::string_view(held.buffer.data(), held.length);
    }

private:
    const std::vector<Column>& mColumns;
};

struct StatementCloser {
    void operator()(MYSQL_STMT* statement) const { mysql_stmt_close(statement); }
};
struct ResultFreer {
    void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};

QueryError::Kind kindOf(unsigned code) {
    return code == ER_NO_SUCH_TABLE ? QueryError::Kind::NoSuchTable : QueryError::Kind::Other;
}

class MariadbConnection final : public Connection {
public:
    // Takes over an already connected handle, which the destructor closes. readTimeout must equal
    // the timeout set on that handle, or failure would explain lost connections wrongly.
    MariadbConnection(MYSQL* db, std::chrono::seconds readTimeout) : mDb(db), mReadTimeout(readTimeout) {}
    ~MariadbConnection() override { mysql_close(mDb); }

    // Rows go to onRow as they arrive, without the result being stored first. So onRow must not
    // start another query on this connection, and an error can follow rows already delivered: on
    // failure the caller has to discard what it collected.
    QueryResult query(std::string_view sql, std::span<const Parameter> parameters,
                      const std::function<void(const Row&)>& onRow) override {
        std::unique_ptr<MYSQL_STMT, StatementCloser> statement(mysql_stmt_init(mDb));
        if (!statement) return connectionFailure();
        MYSQL_STMT* stmt = statement.get();
        mAsked = Clock::now();
        if (mysql_stmt_prepare(stmt, sql.data(), sql.size()) != 0) return statementFailure(stmt);

        std::vector<MYSQL_BIND> inputs(parameters.size());
        // Sized before the loop because the binds keep pointers to its elements, which a growing
        // vector would move.
        std::vector<unsigned long> inputLengths(parameters.size());
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            MYSQL_BIND& bind = inputs[i];
            if (const auto* number = std::get_if<std::int64_t>(&parameters[i])) {
                bind.buffer_type = MYSQL_TYPE_LONGLONG;
                // The connector's bind takes a non-const pointer but only reads a parameter
                // through it. The value is not copied here, so parameters must stay unchanged
                // until the statement has been executed.
                bind.buffer = const_cast<std::int64_t*>(number);
            } else {
                const auto& text = std::get<std::string>(parameters[i]);
                bind.buffer_type = MYSQL_TYPE_STRING;
                bind.buffer = const_cast<char*>(text.data());
                inputLengths[i] = text.size();
                bind.buffer_length = text.size();
                bind.length = &inputLengths[i];
            }
        }
        if (!inputs.empty() && mysql_stmt_bind_param(stmt, inputs.data()) != 0) return statementFailure(stmt);
        mAsked = Clock::now();
        if (mysql_stmt_execute(stmt) != 0) return statementFailure(stmt);

        std::unique_ptr<MYSQL_RES, ResultFreer> metadata(mysql_stmt_result_metadata(stmt));
        if (!metadata) return {};  // a statement without rows
        std::vector<Column> columns(mysql_num_fields(metadata.get()));
        std::vector<MYSQL_BIND> outputs(columns.size());
        // Points the connector at the current buffers. It runs again after a buffer has grown,
        // since resizing may move the bytes; columns itself keeps its size, so the length and flag
        // pointers stay valid.
        auto bindOutputs = [&] {
            for (std::size_t i = 0; i < columns.size(); ++i) {
                outputs[i] = MYSQL_BIND{};
                outputs[i].buffer_type = MYSQL_TYPE_STRING;
                outputs[i].buffer = columns[i].buffer.data();
                outputs[i].buffer_length = columns[i].buffer.size();
                outputs[i].length = &columns[i].length;
                outputs[i].is_null = &columns[i].isNull;
                outputs[i].error = &columns[i].truncated;
            }
            return mysql_stmt_bind_result(stmt, outputs.data()) == 0;
        };
        if (!bindOutputs()) return statementFailure(stmt);

        const MariadbRow row(columns);
        for (;;) {
            // Restarted for each fetch, so that time spent in onRow is not counted as the server's
            // silence.
            mAsked = Clock::now();
            const int fetched = mysql_stmt_fetch(stmt);
            if (fetched == MYSQL_NO_DATA) return {};
            if (fetched == 1) return statementFailure(stmt);
            if (fetched == MYSQL_DATA_TRUNCATED) {
                // Long texts: grow the column's buffer, fetch that column again, keep the size for later rows.
                for (std::size_t i = 0; i < columns.size(); ++i) {
                    Column& column = columns[i];
                    if (!column.truncated || column.length < column.buffer.size()) continue;
                    // A value of 100 bytes in the 64-byte buffer makes it 101 bytes; a later one
                    // of 80 then fits at once.
                    column.buffer.resize(column.length + 1);
                    outputs[i].buffer = column.buffer.data();
                    outputs[i].buffer_length = column.buffer.size();
                    // Offset 0 reads the value again from its start, so the part already fetched
                    // needs no joining.
                    if (mysql_stmt_fetch_column(stmt, &outputs[i], static_cast<unsigned>(i), 0) != 0)
                        return statementFailure(stmt);
                }
                // The connector works on its own copy of the binds, so without this the next fetch
                // would write to the old, freed buffers.
                if (!bindOutputs()) return statementFailure(stmt);
            }
            onRow(row);
        }
    }

    std::string_view tableListing() const override {
        // Views and sequences make their rows as they are read.
        return "SELECT TABLE_NAME, TABLE_TYPE = 'BASE TABLE' FROM information_schema.TABLES"
               " WHERE TABLE_SCHEMA = DATABASE()";
    }

    QueryResult beginRead() override {
        // The snapshot lets the queries up to endRead see one state of transactional tables, even
        // while others write to them.
        static constexpr std::string_view kBegin = "START TRANSACTION READ ONLY, WITH CONSISTENT SNAPSHOT";
        mAsked = Clock::now();
        if (mysql_real_query(mDb, kBegin.data(), kBegin.size()) != 0) return connectionFailure();
        return {};
    }
    void endRead() override {
        static constexpr std::string_view kEnd = "COMMIT";
        // The result is ignored: nothing was written, so a failed COMMIT loses no data.
        mysql_real_query(mDb, kEnd.data(), kEnd.size());
    }

private:
    using Clock = std::chrono::steady_clock;

    QueryError statementFailure(MYSQL_STMT* statement) const {
        // A connection lost while the rows arrive leaves its reason with the connection, not the statement.
        if (mysql_stmt_errno(statement) == 0 || *mysql_stmt_error(statement) == '\0') return connectionFailure();
        return failure(mysql_stmt_errno(statement), mysql_stmt_error(statement));
    }
    QueryError connectionFailure() const { return failure(mysql_errno(mDb), mysql_error(mDb)); }
    QueryError failure(unsigned code, std::string message) const {
        if (message.empty()) message = "the connector gave no reason (error " + std::to_string(code) + ")";
        // The connector says the same of a server that went away and of one that stopped answering.
        if (code == CR_SERVER_LOST && Clock::now() - mAsked >= mReadTimeout)
            message += " (no answer within the read timeout of " + std::to_string(mReadTimeout.count()) + " s)";
        return QueryError{kindOf(code), std::move(message)};
    }

    MYSQL* mDb;
    const std::chrono::seconds mReadTimeout;
    Clock::time_point mAsked;  // when the connector was last asked something
};

LibraryError::Kind connectErrorKind(unsigned code) {
    switch (code) {
        case ER_ACCESS_DENIED_ERROR:
        case ER_DBACCESS_DENIED_ERROR:
        case ER_ACCESS_DENIED_NO_PASSWORD_ERROR: return LibraryError::Kind::AccessDenied;
        default: return LibraryError::Kind::CannotOpen;
    }
}

}  // namespace

Result<std::unique_ptr<Connection>> openMariadb(const ServerLocation& location, std::chrono::milliseconds timeout) {
    initialiseClientLibrary();
    const std::string where = describe(LibraryLocation(location));
    MYSQL* db = mysql_init(nullptr);
    if (db == nullptr) return LibraryError{LibraryError::Kind::CannotOpen, where + ": out of memory"};
    // The connector takes whole seconds, so the timeout is rounded up: 1500 ms gives 2499 / 1000 =
    // 2. Zero becomes 1, because 0 would not mean an immediate timeout.
    const unsigned seconds = static_cast<unsigned>(std::max<long long>(1, (timeout.count() + 999) / 1000));
    mysql_options(db, MYSQL_OPT_CONNECT_TIMEOUT, &seconds);
    mysql_options(db, MYSQL_OPT_READ_TIMEOUT, &seconds);
    // Like the timeouts, this has to be set before connecting. With utf8mb4, texts arrive as full
    // UTF-8, four-byte characters included.
    mysql_options(db, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    const bool viaSocket = !location.socket.empty();
    // The client library uses a socket path only for a local host, so location.host is ignored
    // when a socket is given.
    const char* host = viaSocket ? "localhost" : location.host.c_str();
    if (mysql_real_connect(db, host, location.user.c_str(), location.password.c_str(), location.database.c_str(),
                           viaSocket ? 0 : location.port, viaSocket ? location.socket.c_str() : nullptr, 0) == nullptr) {
        // The message is copied before mysql_close, which frees the memory mysql_error points to.
        LibraryError error{connectErrorKind(mysql_errno(db)), where + ": " + mysql_error(db)};
        mysql_close(db);
        return error;
    }
    static constexpr std::string_view kReadOnly = "SET SESSION TRANSACTION READ ONLY";
    // Applies to every later transaction of the session; if the server refuses it, no connection
    // is handed out.
    if (mysql_real_query(db, kReadOnly.data(), kReadOnly.size()) != 0) {
        LibraryError error{LibraryError::Kind::CannotOpen, where + ": " + mysql_error(db)};
        mysql_close(db);
        return error;
    }
    // From here the object owns db, and its destructor replaces the explicit mysql_close of the
    // error paths.
    return std::unique_ptr<Connection>(new MariadbConnection(db, std::chrono::seconds(seconds)));
}

}  // namespace DigikamLibrary
