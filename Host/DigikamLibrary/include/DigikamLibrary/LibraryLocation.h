// Where a digiKam library is: an SQLite file, or a database on a MariaDB/MySQL server.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "DigikamLibrary/LibraryError.h"

namespace DigikamLibrary {

/// A library in an SQLite file (digiKam's digikam4.db), opened read-only.
struct SqliteLocation {
    /// The database file, or the folder that holds digikam4.db.
    std::filesystem::path path;
};

/// A library on a MariaDB or MySQL server.
struct ServerLocation {
    std::string user;
    std::string host = "localhost";
    std::uint16_t port = 0;  ///< 0: the server's default (3306)
    std::string socket;      ///< a Unix socket; when set, host and port are not used
    std::string database = "digikam";
    /// Given from a file or the environment (readPasswordFile, passwordFromEnvironment), never on a
    /// command line; describe() leaves it out.
    std::string password;
};

using LibraryLocation = std::variant<SqliteLocation, ServerLocation>;

/// The environment variable that passwordFromEnvironment reads by default.
inline constexpr const char* kPasswordVariable = "GLEANERY_DIGIKAM_PASSWORD";

/// Parses "mysql://user@host[:port]/database" or "mysql://user@localhost/database?socket=/path/to.sock"
/// (user, host, database and the socket path percent-decoded; "mariadb://" is the same). A descriptor
/// that carries a password ("user:secret@") is refused: descriptors end up on command lines. So is a
/// part that decodes to a NUL byte ("%00"), which would cut it short.
Result<ServerLocation> parseServerDescriptor(std::string_view descriptor);

/// A server descriptor (any text starting "mysql://" or "mariadb://") or else an SQLite path.
Result<LibraryLocation> locationFromArgument(std::string_view argument);

/// The first line of the file (without its line end); an error names the file and the reason. Only a
/// regular file of at most 4 KiB is read (a folder, a device or a pipe is refused), and a password
/// holding a NUL byte is refused.
Result<std::string> readPasswordFile(const std::filesystem::path& path);

/// The value of the environment variable name, or none when it is not set.
std::optional<std::string> passwordFromEnvironment(const char* name = kPasswordVariable);

/// server with its password: the first line of passwordFile when one is given, else the value of the
/// environment variable when it is set, else empty (for a user the server lets in without one). Errors:
/// those of readPasswordFile.
Result<ServerLocation> withPassword(ServerLocation server, const std::optional<std::filesystem::path>& passwordFile,
                                    const char* variable = kPasswordVariable);

/// How messages name the library: the SQLite path, or the descriptor without any password.
std::string describe(const LibraryLocation& location);

}  // namespace DigikamLibrary
