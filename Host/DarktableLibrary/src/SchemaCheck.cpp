// The schema check: darktable records each file's schema version as db_info's "version".
#include "SchemaCheck.h"

#include <charconv>

namespace DarktableLibrary {
namespace {

// Reads the version row of a file's db_info table and accepts it only when the whole text is an
// integer inside the range known for that file. checkSchemaVersion picks the schema name, file
// name and range; versionOf runs the query and turns each outcome into the number or a
// LibraryError whose message begins with where. The data file is queried under the schema name
// "data", so the connection must have it attached by that name before its check.
struct KnownRange {
    const char* schema;  // "main" or "data"
    const char* file;    // how darktable names the file
    int oldest, newest;
};

Result<int> versionOf(Connection& connection, const KnownRange& range, const std::string& where) {
    const std::string notOurs = where + ": not darktable's " + range.file + " (";
    std::optional<std::string> version;
    const auto read = connection.query(std::string("SELECT value FROM ") + range.schema + ".db_info WHERE key = 'version'",
                                     [&](const Row& row) {
                                         // A row that gives no text leaves version unset, so it
                                         // ends in the same error as a table without the row.
                                         if (auto text = row.text(0)) version = std::string(*text);
                                     });
    if (!read) {
        switch (read.error().kind) {
            case QueryError::Kind::NotADatabase:
                return LibraryError{LibraryError::Kind::NotALibrary, notOurs + "not a database)"};
            case QueryError::Kind::NoSuchTable:
                return LibraryError{LibraryError::Kind::NotALibrary, notOurs + "no db_info table)"};
            // These outcomes don't tell whose file it is, so they pass on the query's own message
            // as ReadFailed instead of NotALibrary.
            case QueryError::Kind::Locked:
            case QueryError::Kind::Unfinished:
            case QueryError::Kind::Other:
                return LibraryError{LibraryError::Kind::ReadFailed, where + ": " + read.error().message};
        }
    }
    if (!version) return LibraryError{LibraryError::Kind::NotALibrary, notOurs + "its db_info holds no version)"};

    int number = 0;
    // from_chars stops at the first character that is no digit: "37abc" gives 37 with end before
    // "abc". Only comparing end with the end of the text refuses it; empty text and numbers beyond
    // int set problem.
    const auto [end, problem] = std::from_chars(version->data(), version->data() + version->size(), number);
    const std::string known =
        " (known: " + std::to_string(range.oldest) + " to " + std::to_string(range.newest) + ")";
    const std::string named = where + ": darktable " + range.file + " schema version ";
    if (problem != std::errc() || end != version->data() + version->size())
        return LibraryError{LibraryError::Kind::UnsupportedSchema, named + "\"" + *version + "\" is not a number" + known};
    // Both bounds belong to the range, so a version equal to oldest or newest passes.
    if (number < range.oldest)
        return LibraryError{LibraryError::Kind::UnsupportedSchema,
                            named + *version + " is older than this reader knows; open the library in darktable once to update it" +
                                known};
    if (number > range.newest)
        return LibraryError{LibraryError::Kind::UnsupportedSchema,
                            named + *version + " is newer than this reader knows" + known};
    return number;
}

}  // namespace

Result<int> checkSchemaVersion(Connection& connection, SchemaFile file, const std::string& where) {
    return file == SchemaFile::Library
               ? versionOf(connection, {"main", "library.db", kOldestLibraryVersion, kNewestLibraryVersion}, where)
               : versionOf(connection, {"data", "data.db", kOldestDataVersion, kNewestDataVersion}, where);
}

}  // namespace DarktableLibrary
