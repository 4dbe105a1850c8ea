// The entry of the shared object that holds the MariaDB connection (DatabaseClients.h).
#include "DatabaseClients.h"

extern "C" __attribute__((visibility("default"))) const DigikamLibrary::DatabaseClients gleaneryDatabaseClients{
    DigikamLibrary::openMariadb};
