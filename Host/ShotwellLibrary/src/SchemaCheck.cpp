// The schema check: Shotwell records its schema version in VersionTable and makes its tables itself.
#include "SchemaCheck.h"

#include <optional>
#include <set>

namespace ShotwellLibrary {
namespace {

constexpr const char* kRequiredTables[] = {"PhotoTable", "EventTable", "TagTable"};

LibraryError notALibrary(const std::string& where, const std::string& why) {
    return {LibraryError::Kind::NotALibrary, where + ": not a Shotwell library (" + why + ")"};
}

}  // namespace

// Why the range: 17 added PhotoTable.comment, the newest column read here; 18 to 20 changed no column
// read here (20 is Shotwell 0.22 to 0.30), 21 added GPS columns, 22 the face tables, 23 nothing, and
// 24 (0.32 on) turned an unset exposure time from 0 into NULL. Later versions may change what is read,
// so they are refused until checked.
Result<Schema> checkSchema(Database& database, const std::string& where) {
    std::set<std::string, std::less<>> tables;
    const auto listed = database.query("SELECT name FROM sqlite_master WHERE type = 'table'", [&](const Row& row) {
        if (const auto name = row.text(0)) tables.emplace(*name);
    });
    if (!listed) {
        if (listed.error().kind == QueryFailure::Kind::NotADatabase) return notALibrary(where, "not a database");
        return LibraryError{LibraryError::Kind::ReadFailed, where + ": " + listed.error().message};
    }
    if (!tables.contains("VersionTable")) return notALibrary(where, "no VersionTable");

    // Shotwell reads the highest version the table holds.
    std::optional<std::int64_t> version;
    const auto read = database.query(
        "SELECT schema_version FROM VersionTable ORDER BY schema_version DESC LIMIT 1",
        [&](const Row& row) { version = row.integer(0); });
    if (!read) return LibraryError{LibraryError::Kind::ReadFailed, where + ": " + read.error().message};
    if (!version) return notALibrary(where, "its VersionTable holds no schema version");

    const std::string known =
        " (known: " + std::to_string(kOldestSchemaVersion) + " to " + std::to_string(kNewestSchemaVersion) + ")";
    if (*version < kOldestSchemaVersion)
        return LibraryError{LibraryError::Kind::UnsupportedSchema,
                            where + ": Shotwell schema version " + std::to_string(*version) +
                                " is older than this reader knows; open the library in Shotwell once to update it" +
                                known};
    if (*version > kNewestSchemaVersion)
        return LibraryError{LibraryError::Kind::UnsupportedSchema,
                            where + ": Shotwell schema version " + std::to_string(*version) +
                                " is newer than this reader knows" + known};
    for (const char* table : kRequiredTables)
        if (!tables.contains(table)) return notALibrary(where, std::string("no ") + table);
    return Schema{static_cast<int>(*version), tables.contains("VideoTable")};
}

}  // namespace ShotwellLibrary
