// Whether each file is darktable's, of a schema version this reader knows.
#pragma once

#include <string>

#include "Database.h"

namespace DarktableLibrary {

enum class SchemaFile { Library, Data };

/// The file's db_info version when it lies in the file's known range (kOldestLibraryVersion …). NotALibrary
/// when the file is no database or has no version in a db_info table, UnsupportedSchema naming the version
/// otherwise, ReadFailed; where names the file in messages.
Result<int> checkSchemaVersion(Connection& connection, SchemaFile file, const std::string& where);

}  // namespace DarktableLibrary
