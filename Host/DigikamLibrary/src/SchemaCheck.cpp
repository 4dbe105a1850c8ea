// The schema check: digiKam records its schema version in the Settings table.
#include "SchemaCheck.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "DigikamLibrary/Library.h"
#include "Foundation/Result.h"

namespace DigikamLibrary {
namespace {

// The tables the reader reads. Each must hold its rows: a view in the place of one could answer
// without end (a recursive one does), and is refused before anything reads it.
constexpr std::string_view kReadTables[] = {"Settings", "AlbumRoots", "Albums", "Tags", "TagProperties",
                                            "Images", "ImageInformation", "ImageTags", "ImageComments"};

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

Result<void> checkTablesAreStored(Connection& connection, const std::string& where) {
    std::optional<std::string_view> unstored;
    const auto listed = connection.query(connection.tableListing(), {}, [&](const Row& row) {
        if (unstored || row.integer(1) == 1) return;
        const std::string_view name = row.text(0).value_or("");
        for (std::string_view read : kReadTables)
            if (sameIgnoringCase(name, read)) unstored = read;
    });
    if (!listed) {
        if (listed.error().kind == QueryError::Kind::NotADatabase)
            return LibraryError{LibraryError::Kind::NotALibrary, where + ": not a digiKam library (not a database)"};
        return readFailed(where, "listing the tables", listed.error());
    }
    if (unstored)
        return LibraryError{LibraryError::Kind::NotALibrary,
                            where + ": not a digiKam library (" + std::string(*unstored) +
                                " is a view, not a table: its rows are made as they are read)"};
    return {};
}

std::optional<int> versionNumber(std::string_view text) {
    int value = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (problem != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

// Why the range: every column read here has been as it is since version 6 (the TagProperties table
// that marks internal tags came with it); 7 to 15 changed other tables, collations on the server and
// the server's TagsTree (which is not read); 16 added AlbumRoots.caseSensitivity, 17 an ImageInformation
// time-zone column and indexes. Later versions may change what is read, so they are refused until checked.
Result<int> checkSchema(Connection& connection, const std::string& where) {
    if (auto stored = checkTablesAreStored(connection, where); !stored) return stored.error();
    std::optional<std::string> version, required;
    const auto read = connection.query(
        "SELECT keyword, value FROM Settings WHERE keyword IN ('DBVersion', 'DBVersionRequired')", {},
        [&](const Row& row) {
            const auto keyword = row.text(0);
            const auto value = row.text(1);
            if (!keyword || !value) return;
            (*keyword == "DBVersion" ? version : required) = std::string(*value);
        });
    if (!read) {
        switch (read.error().kind) {
            case QueryError::Kind::NotADatabase:
                return LibraryError{LibraryError::Kind::NotALibrary, where + ": not a digiKam library (not a database)"};
            case QueryError::Kind::NoSuchTable:
                return LibraryError{LibraryError::Kind::NotALibrary,
                                    where + ": not a digiKam library (no Settings table)"};
            case QueryError::Kind::Locked:
            case QueryError::Kind::Unfinished:
            case QueryError::Kind::Other: return readFailed(where, "reading the schema version", read.error());
        }
    }
    if (!version)
        return LibraryError{LibraryError::Kind::NotALibrary,
                            where + ": not a digiKam library (its settings hold no DBVersion)"};
    const auto number = versionNumber(*version);
    const auto requiredNumber = required ? versionNumber(*required) : std::optional<int>(0);
    const std::string known =
        " (known: " + std::to_string(kOldestSchemaVersion) + " to " + std::to_string(kNewestSchemaVersion) + ")";
    if (!number || !requiredNumber)
        return LibraryError{LibraryError::Kind::UnsupportedSchema,
                            where + ": digiKam schema version \"" + *version + "\" is not a number" + known};
    if (*number < kOldestSchemaVersion)
        return LibraryError{LibraryError::Kind::UnsupportedSchema,
                            where + ": digiKam schema version " + *version +
                                " is older than this reader knows; open the library in digiKam once to update it" +
                                known};
    if (*number > kNewestSchemaVersion || *requiredNumber > kNewestSchemaVersion)
        return LibraryError{LibraryError::Kind::UnsupportedSchema,
                            where + ": digiKam schema version " + *version +
                                " is newer than this reader knows" + known};
    return *number;
}

}  // namespace DigikamLibrary
