// LibraryError: why a photo library could not be opened or read, whichever application keeps it.
#pragma once

#include <string>

#include "Foundation/Result.h"

namespace ImageSource {

/// Why a library could not be opened or read. message is one line fit to show a user:
/// "<library>: <reason>", where <library> is the file's path or the server descriptor (never a password).
struct LibraryError {
    enum class Kind {
        BadDescriptor,      ///< the server descriptor does not parse, or carries a password
        CannotOpen,         ///< the file or the server cannot be reached
        AccessDenied,       ///< the server refused the user or the password
        NotALibrary,        ///< the file or database is not a library of its application
        UnsupportedSchema,  ///< a schema version whose tables this reader does not know
        NoSuchAlbum,        ///< the selection names an album the library does not hold
        NoSuchTag,          ///< the selection names a tag the library does not hold
        ReadFailed,         ///< a query failed (a lock held too long, a connection lost)
    };
    Kind kind;
    std::string message;
};

/// A value or the LibraryError that kept it from being made.
template <class T>
using LibraryResult = Foundation::Result<T, LibraryError>;

}  // namespace ImageSource
