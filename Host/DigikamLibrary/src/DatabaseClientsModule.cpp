// The entry of the shared object that holds the SQLite and MariaDB connections (DatabaseClients.h).
#include "DatabaseClients.h"

extern "C" __attribute__((visibility("default"))) const DigikamLibrary::DatabaseClients gleaneryDatabaseClients{
    DigikamLibrary::openSqlite, DigikamLibrary::openMariadb};
