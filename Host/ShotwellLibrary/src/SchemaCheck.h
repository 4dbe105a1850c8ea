// Whether a database is a Shotwell library of a schema version this reader knows.
#pragma once

#include <string>

#include "Database.h"

namespace ShotwellLibrary {

/// What the reader needs to know of a library's schema.
struct Schema {
    int version = 0;
    bool hasVideos = false;  ///< whether it holds a VideoTable (Shotwell makes it on first start)
};

/// The library's schema when its VersionTable names a version in [kOldestSchemaVersion,
/// kNewestSchemaVersion] and it holds the tables read here. NotALibrary when the file is no database,
/// has no VersionTable or version in it, or lacks PhotoTable, EventTable or TagTable;
/// UnsupportedSchema naming any other version. where names the library in messages.
Result<Schema> checkSchema(Database& database, const std::string& where);

}  // namespace ShotwellLibrary
