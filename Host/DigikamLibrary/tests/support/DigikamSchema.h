// digiKam's own statements for creating a library, read from the dbconfig.xml that Debian's digikam-data installs.
#pragma once

#include <string>
#include <vector>

namespace DigikamTest {

enum class Dialect { Sqlite, Mariadb };

/// Where dbconfig.xml is read from; GLEANERY_DIGIKAM_DBCONFIG overrides it.
std::string schemaFile();

/// The statements of the actions CreateDB, CreateIndices and CreateTriggers for the dialect, in order,
/// as digiKam runs them to create a core database; throws std::runtime_error naming the file when it
/// cannot be read or lacks them.
std::vector<std::string> creationStatements(Dialect dialect);

/// The schema version that file's digiKam writes into a new library: the highest n of its
/// "UpdateSchemaFromV…ToV<n>" actions.
int schemaVersionOfFile();

}  // namespace DigikamTest
