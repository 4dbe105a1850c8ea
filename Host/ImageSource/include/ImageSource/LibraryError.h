// LibraryError: why a photo library could not be opened or read, whichever application keeps it.
#pragma once

#include <string>
#include <string_view>

#include "Foundation/Result.h"
#include "Foundation/UTF8.h"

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
    /// The message holds a library's own texts (a schema version, a collection's label) and names
    /// that a caller gave; made one line here (Foundation::UTF8::onOneLine), whatever they hold.
    LibraryError(Kind errorKind, std::string_view errorMessage)
        : kind(errorKind), message(Foundation::UTF8::onOneLine(errorMessage)) {}

    Kind kind;
    std::string message;
};

/// A value or the LibraryError that kept it from being made.
template <class T>
using LibraryResult = Foundation::Result<T, LibraryError>;

}  // namespace ImageSource
