// Reading film rolls and tags, adding the levels darktable keeps only in tag names, and ordering both.
#include "LibraryTables.h"

#include <algorithm>

#include "ImageSource/LibraryNaming.h"
#include "ImageSource/PhotoLibrary.h"
#include "StoredValues.h"

namespace DarktableLibrary {
namespace {

// Loads film rolls and tags into LibraryTables, sorts both, and then builds the maps from database
// id to position. Sorting has to come before the maps, as it moves the entries. A failed query
// ends the reading with ReadFailed, and no partly filled tables are returned.
LibraryError readFailed(const std::string& where, const QueryError& error) {
    return {LibraryError::Kind::ReadFailed, where + ": " + error.message};
}

}  // namespace

Result<LibraryTables> readLibraryTables(Connection& connection, const std::string& where) {
    LibraryTables tables;

    const auto rollsRead = connection.query("SELECT id, folder FROM main.film_rolls", [&](const Row& row) {
        const auto id = row.integer(0);
        const auto folder = row.text(1);
        // Rows without an id or folder are skipped; order stays 0 until the rolls are sorted.
        if (id && folder) tables.rolls.push_back({*id, std::string(*folder), 0});
    });
    if (!rollsRead) return readFailed(where, rollsRead.error());
    // The id decides between rolls with equal folders, so the order is the same at each reading.
    std::sort(tables.rolls.begin(), tables.rolls.end(), [](const FilmRoll& a, const FilmRoll& b) {
        return ImageSource::pathBefore(a.folder, b.folder) || (a.folder == b.folder && a.id < b.id);
    });
    for (std::size_t i = 0; i < tables.rolls.size(); ++i) {
        tables.rolls[i].order = static_cast<std::uint32_t>(i);
        tables.rollAt[tables.rolls[i].id] = i;
    }

    std::unordered_map<std::string, std::size_t> nodeAt;
    // Finds or adds the node for a path. nodeAt holds indexes because push_back can move the
    // nodes; for the same reason the returned reference is good only until the next call.
    auto node = [&](std::string_view path) -> TagNode& {
        auto [at, added] = nodeAt.try_emplace(std::string(path), tables.tags.size());
        if (added) tables.tags.push_back({std::string(path), std::string(lastLevel(path)), std::nullopt});
        return tables.tags[at->second];
    };
    const auto tagsRead = connection.query("SELECT id, name FROM data.tags", [&](const Row& row) {
        const auto id = row.integer(0);
        const auto name = row.text(1);
        if (!id || !name || isInternalTag(*name)) return;
        // Levels as a path names them, without empty ones ("|Places||France|"); a name of separators
        // alone names no level, no tag anyone can choose or see as a keyword.
        const std::string path = ImageSource::normalizedName(*name, '|');
        if (path.empty()) return;
        // For "Places|France|Paris" the bars at 6 and 13 add "Places" and "Places|France" without
        // ids, and then the full path gets the row's id. A level first added as a parent gains its
        // id when its own row arrives, so row order does not matter.
        for (auto bar = path.find('|'); bar != std::string::npos; bar = path.find('|', bar + 1))
            node(std::string_view(path).substr(0, bar));
        node(path).id = *id;
    });
    if (!tagsRead) return readFailed(where, tagsRead.error());
    std::sort(tables.tags.begin(), tables.tags.end(),
              [](const TagNode& a, const TagNode& b) { return ImageSource::pathBefore(a.path, b.path, '|'); });
    for (std::size_t i = 0; i < tables.tags.size(); ++i)
        if (tables.tags[i].id) tables.tagAt[*tables.tags[i].id] = i;
    return tables;
}

}  // namespace DarktableLibrary
