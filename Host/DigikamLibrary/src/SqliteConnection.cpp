// A digiKam library's SQLite file as a connection, through the shared SQLite reader.
#include "SqliteConnection.h"

namespace DigikamLibrary {
namespace {

class SqliteConnection final : public Connection {
public:
    explicit SqliteConnection(std::unique_ptr<SqliteReader::Database> database) : mDatabase(std::move(database)) {}

    QueryResult query(std::string_view sql, std::span<const Parameter> parameters,
                      const std::function<void(const Row&)>& onRow) override {
        return mDatabase->query(sql, parameters, onRow);
    }
    std::string_view tableListing() const override {
        // A virtual table's rows come from its module, not from the file.
        return "SELECT name, type = 'table' AND sql NOT LIKE 'CREATE VIRTUAL%' FROM sqlite_master"
               " WHERE type IN ('table', 'view')";
    }
    QueryResult beginRead() override { return mDatabase->beginSnapshot(); }
    void endRead() override { mDatabase->endSnapshot(); }

private:
    std::unique_ptr<SqliteReader::Database> mDatabase;
};

}  // namespace

Result<std::unique_ptr<Connection>> openSqlite(const std::filesystem::path& path, std::chrono::milliseconds patience,
                                               std::function<void(const std::string&)> waiting,
                                               std::function<void(const std::string&)> warn) {
    SqliteReader::Options options;
    options.application = "digiKam";
    options.patience = patience;
    options.waiting = std::move(waiting);
    options.warn = std::move(warn);
    auto database = SqliteReader::open(path, std::move(options));
    if (!database) return database.error();
    return std::unique_ptr<Connection>(new SqliteConnection(std::move(database.value())));
}

}  // namespace DigikamLibrary
