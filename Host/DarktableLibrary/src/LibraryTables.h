// The small tables of a library, read whole: film rolls (library.db) and tags (data.db).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Database.h"

namespace DarktableLibrary {

struct FilmRoll {
    std::int64_t id = 0;
    std::string folder;       ///< as stored: the folder's absolute path
    std::uint32_t order = 0;  ///< position in folder order
};

/// A tag, or a level above tags that darktable keeps only inside their names ("Places" of
/// "Places|France").
struct TagNode {
    std::string path;      ///< the whole name: "Places|France|Paris"
    std::string name;      ///< its last level: "Paris"
    std::optional<std::int64_t> id;  ///< data.db's id (any number, 0 too); none for a level no tag is named by
};

struct LibraryTables {
    std::vector<FilmRoll> rolls;                           ///< in folder order
    std::unordered_map<std::int64_t, std::size_t> rollAt;  ///< film roll id → position in rolls
    std::vector<TagNode> tags;                             ///< in path order; darktable's internal tags left out
    std::unordered_map<std::int64_t, std::size_t> tagAt;   ///< tag id → position in tags; no internal tag
};

/// Reads both tables.
Result<LibraryTables> readLibraryTables(Connection& connection, const std::string& where);


}  // namespace DarktableLibrary
