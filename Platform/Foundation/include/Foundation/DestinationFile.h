// Writing an output file so that a failed export never destroys the file that was there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Foundation {

/// A file being written to a destination. For a regular file (or a new one) the bytes go to a new
/// file in the same directory, with the permissions the destination had (or that fopen would give),
/// renamed over the destination by commit() only after every write and the close succeeded; a
/// destination that exists and is not a regular file (a pipe, /dev/stdout) is written directly.
/// Destroying an uncommitted file removes what it created; the destination stays as it was.
class DestinationFile {
public:
    /// Opens for writing; none with error set to "<path>: <reason>" when it cannot.
    static std::optional<DestinationFile> open(const std::filesystem::path& destination, std::string* error);

    DestinationFile(DestinationFile&& other) noexcept;
    DestinationFile& operator=(DestinationFile&&) = delete;
    ~DestinationFile();

    /// Writes all of bytes; false with error set to "<path>: <reason>" on failure.
    bool write(std::string_view bytes, std::string* error);
    /// Closes and puts the file in place; false with error set on failure (nothing is left behind).
    bool commit(std::string* error);
    /// Removes what was written; the destination stays as it was.
    void abandon();

    const std::filesystem::path& destination() const { return mDestination; }

private:
    DestinationFile(std::filesystem::path destination, std::filesystem::path target,
                    std::filesystem::path temporary, int fd);
    bool fail(std::string* error, int code);
    std::filesystem::path mDestination;  // as the caller named it, for messages
    std::filesystem::path mTarget;       // the file a symbolic link leads to, which commit() replaces
    std::filesystem::path mTemporary;    // empty when writing directly
    int mFd = -1;
};

}  // namespace Foundation
