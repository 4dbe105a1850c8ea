// Writing digiKam libraries for tests and benchmarks: the shipped schema, then albums, photos, tags, comments.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DigikamSchema.h"
#include "TestSupport/SqliteWriter.h"

namespace DigikamTest {

/// A value to store; monostate is NULL.
using Stored = TestSupport::Stored;

/// A database written with bound parameters.
class DatabaseWriter {
public:
    virtual ~DatabaseWriter() = default;
    /// Runs one statement with its placeholders bound in order; throws std::runtime_error with the
    /// database's message.
    virtual void execute(const std::string& sql, const std::vector<Stored>& parameters = {}) = 0;
    /// Inserts rows into table's columns, many rows per statement; throws as execute does.
    void insert(const std::string& table, const std::vector<std::string>& columns,
                const std::vector<std::vector<Stored>>& rows);
    virtual void begin() = 0;
    virtual void commit() = 0;
};

/// A new SQLite file (replacing what is there), written directly.
std::unique_ptr<DatabaseWriter> sqliteWriter(const std::filesystem::path& path);
/// The database on the server at socket, logged in as root without a password; made anew (dropped first).
std::unique_ptr<DatabaseWriter> serverWriter(const std::string& socket, const std::string& database);

/// One photo as a test describes it; ids are given by the builder.
struct PhotoSpec {
    std::int64_t album = 0;
    std::string name;
    std::int64_t category = 1;  // image
    std::int64_t status = 1;    // visible
    Stored modificationDate;
    Stored rating;
    Stored creationDate;
    Stored digitizationDate;
    Stored orientation;
    Stored width;
    Stored height;
    Stored format;
    bool withInformation = true;  // false: no ImageInformation row at all
};

/// A library made with digiKam's own statements, filled through the calls below.
class LibraryBuilder {
public:
    /// Creates the schema and records the file's schema version as DBVersion and DBVersionRequired.
    LibraryBuilder(std::unique_ptr<DatabaseWriter> writer, Dialect dialect);

    DatabaseWriter& writer() { return *mWriter; }
    void setSetting(const std::string& keyword, const std::string& value);

    /// status as digiKam stores it: 0 shown, 2 hidden.
    std::int64_t addRoot(const std::string& label, const std::string& identifier, const std::string& specificPath,
                         std::int64_t status = 0);
    /// relativePath as digiKam stores it: "/" for the top, "/2024/Holiday" below.
    std::int64_t addAlbum(std::int64_t root, const std::string& relativePath);
    std::int64_t addPhoto(const PhotoSpec& photo);
    /// parent 0 for a tag at the top.
    std::int64_t addTag(std::int64_t parent, const std::string& name);
    void markInternal(std::int64_t tag);
    void tagPhoto(std::int64_t photo, std::int64_t tag);
    /// type: 1 comment, 2 headline, 3 title.
    void addComment(std::int64_t photo, std::int64_t type, const std::string& language, const std::string& text,
                    const std::string& author = "");

private:
    std::unique_ptr<DatabaseWriter> mWriter;
    std::int64_t mNextRoot = 1, mNextAlbum = 1, mNextPhoto = 1, mNextTag = 1, mNextComment = 1;
};

}  // namespace DigikamTest
