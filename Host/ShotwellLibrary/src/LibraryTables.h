// The small tables of a library, read whole: events with what they hold, and tags with the photos they list.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Database.h"
#include "SchemaCheck.h"

namespace ShotwellLibrary {

struct Event {
    std::int64_t id = 0;
    std::string name;         ///< its name, else its first day, else "Event <id>"
    std::uint32_t photos = 0; ///< photos outside the trash
    std::uint32_t order = 0;  ///< position in the library's order
};

struct Tag {
    std::string path;                 ///< "places/Europe"
    std::string name;                 ///< "Europe"
    std::vector<std::int64_t> photos; ///< photo ids as the tag lists them (any in the trash too), each once
};

struct LibraryTables {
    Schema schema;
    std::vector<Event> events;  ///< the events Shotwell shows, in the library's order
    std::unordered_map<std::int64_t, std::size_t> eventAt;  ///< event id → position in events
    std::vector<Tag> tags;      ///< in path order, one per path
};

/// Reads events and tags in one read, which sees one state of the file.
Result<LibraryTables> readLibraryTables(Database& database, const Schema& schema, const std::string& where);

/// The library's tags, in path order; tags whose names differ only by the leading "/" of a
/// hierarchical one are one tag, as Shotwell merges them. Meant to run inside a read.
Result<std::vector<Tag>> readTags(Statements& database, const std::string& where);

}  // namespace ShotwellLibrary
