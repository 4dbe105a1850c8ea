// Whether a database is a digiKam library of a schema version this reader knows.
#pragma once

#include <string>

#include "Connection.h"
#include "DigikamLibrary/LibraryError.h"

namespace DigikamLibrary {

/// The library's DBVersion when it lies in [kOldestSchemaVersion, kNewestSchemaVersion]; NotALibrary
/// when the database has no Settings table or no DBVersion, UnsupportedSchema otherwise. where names
/// the library in messages.
Result<int> checkSchema(Connection& connection, const std::string& where);

}  // namespace DigikamLibrary
