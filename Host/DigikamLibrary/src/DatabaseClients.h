// MariaDB Connector/C behind a shared object of its own, loaded when a server library is first
// opened: a run that reads photo folders never loads it, nor the TLS libraries it brings.
#pragma once

#include "MariadbConnection.h"

namespace DigikamLibrary {

/// The shared object's connection, as MariadbConnection.h declares it.
struct DatabaseClients {
    decltype(&openMariadb) mariadb;
};

/// The name of the shared object's one exported symbol, a DatabaseClients.
inline constexpr const char* kDatabaseClientsEntry = "gleaneryDatabaseClients";

}  // namespace DigikamLibrary
