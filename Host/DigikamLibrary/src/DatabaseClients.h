// SQLite and MariaDB Connector/C behind a shared object of their own, loaded when a library is first
// opened: a run that reads photo folders never loads them, nor the TLS libraries the connector brings.
#pragma once

#include "MariadbConnection.h"
#include "SqliteConnection.h"

namespace DigikamLibrary {

/// The shared object's connections, as SqliteConnection.h and MariadbConnection.h declare them.
struct DatabaseClients {
    decltype(&openSqlite) sqlite;
    decltype(&openMariadb) mariadb;
};

/// The name of the shared object's one exported symbol, a DatabaseClients.
inline constexpr const char* kDatabaseClientsEntry = "gleaneryDatabaseClients";

}  // namespace DigikamLibrary
