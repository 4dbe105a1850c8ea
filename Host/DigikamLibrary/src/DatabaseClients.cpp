// The server connection as the library opens it: through the shared object of the database clients,
// loaded on the first call.
#include "DatabaseClients.h"

#include "Foundation/SharedObject.h"

namespace DigikamLibrary {
namespace {

const Foundation::Result<void*>& databaseClients() {
    static const Foundation::Result<void*> entry =
        Foundation::sharedObjectEntry(GLEANERY_DATABASE_CLIENTS, kDatabaseClientsEntry);
    return entry;
}

LibraryError cannotLoad(const std::string& where) {
    return LibraryError{LibraryError::Kind::CannotOpen, where + ": " + databaseClients().error().message};
}

}  // namespace

Result<std::unique_ptr<Connection>> openMariadb(const ServerLocation& location, std::chrono::milliseconds timeout) {
    if (!databaseClients()) return cannotLoad(describe(LibraryLocation(location)));
    return static_cast<const DatabaseClients*>(*databaseClients())->mariadb(location, timeout);
}

}  // namespace DigikamLibrary
