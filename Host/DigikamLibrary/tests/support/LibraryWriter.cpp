// Library writers: SQLite through the tests' SQLite writer, the server through Connector/C's prepared statements.
#include "LibraryWriter.h"

#include <mysql.h>

#include <stdexcept>

namespace DigikamTest {
namespace {

// Fills a digiKam library through one DatabaseWriter interface, so the same LibraryBuilder calls
// serve an SQLite file or a MariaDB server. The builder's constructor runs the schema statements
// and records the version. After that, adding a root, album, photo or tag takes the next id from a
// counter, writes the row and returns the id for later calls to refer to. Rows pass through
// insert, where insertRows forms the statements and the virtual execute runs them. The builder
// opens no transaction itself; callers group writes with begin and commit on the writer.
class SqliteWriter final : public DatabaseWriter {
public:
    explicit SqliteWriter(const std::filesystem::path& path) : mFile(path) {}

    void execute(const std::string& sql, const std::vector<Stored>& parameters) override {
        mFile.execute(sql, parameters);
    }
    void begin() override { mFile.begin(); }
    void commit() override { mFile.commit(); }

private:
    TestSupport::SqliteWriter mFile;
};

// Holds one connection for the object's lifetime. Constructing it wipes a database of the same
// name, so two writers for one name cannot build on each other's rows.
class ServerWriter final : public DatabaseWriter {
public:
    ServerWriter(const std::string& socket, const std::string& database) {
        mysql_library_init(0, nullptr, nullptr);
        mDb = mysql_init(nullptr);
        // Has to be set before connecting, because the character set is agreed during the
        // handshake.
        mysql_options(mDb, MYSQL_SET_CHARSET_NAME, "utf8mb4");
        if (!mysql_real_connect(mDb, "localhost", "root", "", nullptr, 0, socket.c_str(), CLIENT_MULTI_RESULTS))
            fail("connect to " + socket);
        execute("DROP DATABASE IF EXISTS `" + database + "`", {});
        execute("CREATE DATABASE `" + database + "` CHARACTER SET utf8mb4", {});
        // Selected only after it has been created; the connection above is opened with no default
        // database.
        if (mysql_select_db(mDb, database.c_str()) != 0) fail("use " + database);
    }
    ~ServerWriter() override { mysql_close(mDb); }

    void execute(const std::string& sql, const std::vector<Stored>& parameters) override {
        // Without parameters the SQL goes as plain text, which is the way the schema statements,
        // START TRANSACTION and COMMIT take.
        if (parameters.empty()) {
            if (mysql_real_query(mDb, sql.data(), sql.size()) != 0) fail(sql);
            // Statements that call procedures answer with more than one result.
            do {
                // Each result has to be fetched and freed before the connection accepts another
                // query. Statements without rows give null here and need no freeing.
                if (MYSQL_RES* result = mysql_store_result(mDb)) mysql_free_result(result);
            } while (mysql_next_result(mDb) == 0);
            return;
        }
        MYSQL_STMT* statement = mysql_stmt_init(mDb);
        if (mysql_stmt_prepare(statement, sql.data(), sql.size()) != 0) failStatement(statement, sql);
        // Both vectors get their full size up front: the binds keep pointers into lengths, which a
        // reallocation would leave dangling. The elements start zeroed, so fields not set below
        // have defined values.
        std::vector<MYSQL_BIND> binds(parameters.size());
        std::vector<unsigned long> lengths(binds.size());
        for (std::size_t at = 0; at < parameters.size(); ++at) {
            MYSQL_BIND& bind = binds[at];
            if (const auto* number = std::get_if<std::int64_t>(&parameters[at])) {
                bind.buffer_type = MYSQL_TYPE_LONGLONG;
                // The cast is needed because MYSQL_BIND also serves for output; as a parameter,
                // the buffer is only read. It points straight into parameters, which stays alive
                // until the statement has run.
                bind.buffer = const_cast<std::int64_t*>(number);
            } else if (const auto* text = std::get_if<std::string>(&parameters[at])) {
                bind.buffer_type = MYSQL_TYPE_STRING;
                bind.buffer = const_cast<char*>(text->data());
                bind.buffer_length = text->size();
                lengths[at] = text->size();
                bind.length = &lengths[at];
            } else {
                bind.buffer_type = MYSQL_TYPE_NULL;
            }
        }
        // Binding records only addresses; the values are read during execute, so binds, lengths
        // and parameters must stay untouched until then.
        if (mysql_stmt_bind_param(statement, binds.data()) != 0 || mysql_stmt_execute(statement) != 0)
            failStatement(statement, sql);
        mysql_stmt_close(statement);
    }
    void begin() override { execute("START TRANSACTION", {}); }
    void commit() override { execute("COMMIT", {}); }

private:
    [[noreturn]] void fail(const std::string& what) const {
        // Only the first 200 bytes of the SQL are quoted, which keeps a large insert from burying
        // the server's message.
        throw std::runtime_error(what.substr(0, 200) + ": " + mysql_error(mDb));
    }
    [[noreturn]] void failStatement(MYSQL_STMT* statement, const std::string& what) const {
        // The message is copied before the close, which frees the statement that owns the error
        // text.
        const std::string message = what.substr(0, 200) + ": " + mysql_stmt_error(statement);
        mysql_stmt_close(statement);
        throw std::runtime_error(message);
    }
    MYSQL* mDb = nullptr;
};

}  // namespace

void DatabaseWriter::insert(const std::string& table, const std::vector<std::string>& columns,
                            const std::vector<std::vector<Stored>>& rows) {
    TestSupport::insertRows(table, columns, rows, [this](const std::string& sql, const std::vector<Stored>& parameters) {
        execute(sql, parameters);
    });
}

std::unique_ptr<DatabaseWriter> sqliteWriter(const std::filesystem::path& path) {
    return std::make_unique<SqliteWriter>(path);
}

std::unique_ptr<DatabaseWriter> serverWriter(const std::string& socket, const std::string& database) {
    return std::make_unique<ServerWriter>(socket, database);
}

LibraryBuilder::LibraryBuilder(std::unique_ptr<DatabaseWriter> writer, Dialect dialect) : mWriter(std::move(writer)) {
    // The schema must be complete before the settings below, since setSetting writes to the
    // Settings table it creates.
    for (const auto& statement : creationStatements(dialect)) mWriter->execute(statement);
    const std::string version = std::to_string(schemaVersionOfFile());
    setSetting("DBVersion", version);
    setSetting("DBVersionRequired", version);
}

// Deleting first makes a repeated call replace the value, without the upsert syntax in which the
// two databases differ. Outside a transaction these are two separate writes.
void LibraryBuilder::setSetting(const std::string& keyword, const std::string& value) {
    mWriter->execute("DELETE FROM Settings WHERE keyword = ?", {keyword});
    mWriter->insert("Settings", {"keyword", "value"}, {{keyword, value}});
}

std::int64_t LibraryBuilder::addRoot(const std::string& label, const std::string& identifier,
                                     const std::string& specificPath, std::int64_t status) {
    // Ids are chosen here, starting at 1, rather than asked back from the database. Rows inserted
    // directly through writer() must avoid ids that these counters will still hand out.
    const std::int64_t id = mNextRoot++;
    mWriter->insert("AlbumRoots", {"id", "label", "status", "type", "identifier", "specificPath"},
                    {{id, label, status, std::int64_t{1}, identifier, specificPath}});
    return id;
}

std::int64_t LibraryBuilder::addAlbum(std::int64_t root, const std::string& relativePath) {
    const std::int64_t id = mNextAlbum++;
    mWriter->insert("Albums", {"id", "albumRoot", "relativePath", "date"}, {{id, root, relativePath, "2024-01-01"}});
    return id;
}

std::int64_t LibraryBuilder::addPhoto(const PhotoSpec& photo) {
    const std::int64_t id = mNextPhoto++;
    mWriter->insert("Images", {"id", "album", "name", "status", "category", "modificationDate", "fileSize"},
                    {{id, photo.album, photo.name, photo.status, photo.category, photo.modificationDate, std::int64_t{1000}}});
    // Without this row the photo exists in Images alone, and the rating, dates, orientation, size
    // and format in the spec are ignored.
    if (photo.withInformation)
        mWriter->insert("ImageInformation",
                        {"imageid", "rating", "creationDate", "digitizationDate", "orientation", "width", "height", "format"},
                        {{id, photo.rating, photo.creationDate, photo.digitizationDate, photo.orientation, photo.width,
                          photo.height, photo.format}});
    return id;
}

// The parent is 0 or an id returned by an earlier call; 0 cannot clash with a tag because the
// counter starts at 1.
std::int64_t LibraryBuilder::addTag(std::int64_t parent, const std::string& name) {
    const std::int64_t id = mNextTag++;
    mWriter->insert("Tags", {"id", "pid", "name"}, {{id, parent, name}});
    return id;
}

void LibraryBuilder::markInternal(std::int64_t tag) {
    // Stored{} is NULL: the row's presence is the mark, not its value.
    mWriter->insert("TagProperties", {"tagid", "property", "value"}, {{tag, "internalTag", Stored{}}});
}

void LibraryBuilder::tagPhoto(std::int64_t photo, std::int64_t tag) {
    mWriter->insert("ImageTags", {"imageid", "tagid"}, {{photo, tag}});
}

void LibraryBuilder::addComment(std::int64_t photo, std::int64_t type, const std::string& language,
                                const std::string& text, const std::string& author) {
    // The columns put author before comment, while the method takes text before author, so the
    // values are reordered here.
    mWriter->insert("ImageComments", {"id", "imageid", "type", "language", "author", "comment"},
                    {{mNextComment++, photo, type, language, author, text}});
}

}  // namespace DigikamTest
