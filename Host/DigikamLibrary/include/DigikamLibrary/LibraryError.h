// Errors of a digiKam library, and the result of an operation that can fail with one.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace DigikamLibrary {

/// Why a library could not be opened or read. message is one line fit to show a user:
/// "<library>: <reason>", where <library> is the file's path or the server descriptor (never a password).
struct LibraryError {
    enum class Kind {
        BadDescriptor,      ///< the server descriptor does not parse, or carries a password
        CannotOpen,         ///< the file or the server cannot be reached
        AccessDenied,       ///< the server refused the user or the password
        NotALibrary,        ///< the file or database is not a digiKam library
        UnsupportedSchema,  ///< a digiKam schema version whose tables this reader does not know
        NoSuchAlbum,        ///< the selection names an album the library does not hold
        NoSuchTag,          ///< the selection names a tag the library does not hold
        ReadFailed,         ///< a query failed (a lock held too long, a connection lost)
    };
    Kind kind;
    std::string message;
};

/// A value or the LibraryError that kept it from being made.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : mValue(std::move(value)) {}
    Result(LibraryError error) : mValue(std::move(error)) {}

    explicit operator bool() const { return std::holds_alternative<T>(mValue); }
    T& value() { return std::get<T>(mValue); }
    const T& value() const { return std::get<T>(mValue); }
    T* operator->() { return &value(); }
    T& operator*() { return value(); }
    /// Only when the result holds no value.
    const LibraryError& error() const { return std::get<LibraryError>(mValue); }

private:
    std::variant<T, LibraryError> mValue;
};

}  // namespace DigikamLibrary
