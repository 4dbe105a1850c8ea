// The connections as the library opens them: through the shared object of the database clients,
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

Result<std::unique_ptr<Connection>> openSqlite(const std::filesystem::path& path, std::chrono::milliseconds busyTimeout) {
    if (!databaseClients()) return cannotLoad(path.string());
    return static_cast<const DatabaseClients*>(*databaseClients())->sqlite(path, busyTimeout);
}

Result<std::unique_ptr<Connection>> openMariadb(const ServerLocation& location, std::chrono::milliseconds timeout) {
    if (!databaseClients()) return cannotLoad(describe(LibraryLocation(location)));
    return static_cast<const DatabaseClients*>(*databaseClients())->mariadb(location, timeout);
}

}  // namespace DigikamLibrary
