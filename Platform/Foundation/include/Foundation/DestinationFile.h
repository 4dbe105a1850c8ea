// Writing an output file so that a failed or interrupted export never destroys the file that was there.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Foundation {

class FileOperations;

/// A file being written to a destination. For a regular file (or a new one) the bytes go to a new
/// file in the destination's folder, unnamed (O_TMPFILE) where the file system allows, else named
/// ".<name>.XXXXXX"; every step is taken relative to that folder, opened once. The new file gets the
/// permissions the destination had (or that fopen would give) and takes the destination's place in
/// commit() only after every write, the fsync and the close succeeded. SIGINT, SIGTERM or SIGHUP
/// during the write removes the named temporary file it made before the signal takes its course.
/// A destination that exists and is not a regular file (a pipe, a terminal) is written directly; one
/// named through /dev/stdout, /dev/fd/N or /proc/self/fd/N is this process's descriptor N, written
/// at its own offset and never reopened. Failures all read "<path>: <reason>" with the system's reason.
/// Destroying an uncommitted file removes what it created; the destination stays as it was.
class DestinationFile {
public:
    /// Opens for writing; none with error set when it cannot.
    [[nodiscard]] static std::optional<DestinationFile> open(const std::filesystem::path& destination,
                                                             std::string* error);
    /// Whether open would succeed, as far as can be told without creating or opening the destination
    /// (its folder exists, is a folder and may be written; an existing file may be written; a named
    /// descriptor is open for writing), so that an export can fail before it reads its photos.
    [[nodiscard]] static bool check(const std::filesystem::path& destination, std::string* error);

    DestinationFile(DestinationFile&& other) noexcept;
    DestinationFile& operator=(DestinationFile&&) = delete;
    ~DestinationFile();

    /// Writes all of bytes; false with error set on failure, after which the file is abandoned.
    [[nodiscard]] bool write(std::string_view bytes, std::string* error);
    /// Puts the file in place; false with error set on failure (nothing is left behind).
    [[nodiscard]] bool commit(std::string* error);
    /// Removes what was written; the destination stays as it was.
    void abandon();

    const std::filesystem::path& destination() const { return mDestination; }

private:
    DestinationFile(std::filesystem::path destination, FileOperations& operations);
    bool fail(std::string* error, int code);
    bool linkUnnamed(int& code);
    void forgetTemporary();

    std::filesystem::path mDestination;  // as the caller named it, for messages
    FileOperations* mOperations;
    int mFd = -1;
    int mDirFd = -1;               // the destination's folder; -1 when writing directly
    std::string mName;             // the destination's name in that folder
    std::string mTemporaryName;    // the new file's name there, once it has one
    int mPendingSlot = -1;         // where the signal handler finds mTemporaryName
};

}  // namespace Foundation
