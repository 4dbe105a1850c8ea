// A read-only connection to a library on a MariaDB or MySQL server.
#pragma once

#include <chrono>
#include <memory>

#include "Connection.h"
#include "DigikamLibrary/LibraryError.h"
#include "DigikamLibrary/LibraryLocation.h"

namespace DigikamLibrary {

/// Connects with the location's user and password; the session is made read-only before any query.
Result<std::unique_ptr<Connection>> openMariadb(const ServerLocation& location, std::chrono::milliseconds timeout);

}  // namespace DigikamLibrary
