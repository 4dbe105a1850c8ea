// The bytes of one photo file as the readers need them: its start, and further only where asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Result.h"
#include "Foundation/Value.h"

namespace PhotoFolder {

/// Enough for every content check a reader makes on a file's start.
constexpr std::size_t kHeadLength = 4096;

/// The first read of a photo: the metadata of nearly every photo lies within it, and a small photo
/// is then read whole.
constexpr std::size_t kMetadataHeadLength = 64 << 10;

/// One opened photo file: its start (or all of it) in memory, the descriptor for reading further,
/// and its file-system facts.
struct OpenedFile {
    OpenedFile() = default;
    OpenedFile(OpenedFile&& other) noexcept;
    OpenedFile& operator=(OpenedFile&&) = delete;
    OpenedFile(const OpenedFile&) = delete;
    ~OpenedFile();

    std::string error;  ///< why it could not be read, empty when it could
    std::size_t size = 0;
    std::optional<Foundation::Date> modified;
    std::optional<Foundation::Date> born;
    const std::uint8_t* bytes = nullptr;  ///< a per-thread buffer, valid until the next openFile here
    std::size_t length = 0;               ///< bytes held, from the start
    bool whole = false;                   ///< bytes are the whole file
    int fd = -1;                          ///< open while not whole, for reading past the bytes held

    /// Up to length bytes from offset (fewer at the end of the file), from the bytes held or the
    /// file; false when the file cannot be read there.
    bool readAt(std::uint64_t offset, std::uint8_t* into, std::size_t length, std::size_t& got) const;
};

/// What a parser is shown of a file: runs of the file's bytes, and bytes of our own between them
/// (in place of data it would only step over). No pieces stand for the whole file.
struct FileView {
    struct Piece {
        std::uint64_t from = 0;    ///< where the run starts in the file
        std::uint64_t length = 0;  ///< bytes from the file, when own is empty
        std::string own;           ///< bytes shown instead of the file's, when not empty

        std::uint64_t shownLength() const { return own.empty() ? length : own.size(); }
    };
    std::vector<Piece> pieces;
};

/// Opens a regular file and reads its first headLength bytes (all of it when it is no longer);
/// never blocks on a file that is not regular. The kernel is told not to read ahead of what is asked.
/// What the opened file is decides (a link changed since the walk leads nowhere else): anything but a
/// regular file ("not a regular file") or a file of a special file system (specialFileSystem) is
/// not read.
OpenedFile openFile(const std::string& path, std::size_t headLength);

/// The name of the special file system whose statfs f_type is given: those the kernel makes up
/// rather than stores (procfs, sysfs, debugfs, tracefs, securityfs, cgroup…), whose files are no
/// photos and where a read can take what it reads (as /proc/kmsg's does); none for an ordinary one.
std::optional<std::string_view> specialFileSystem(long fileSystemType);

/// Why a file (what: "a file", "a folder") on that special file system is not read: "a file of
/// procfs, not of an ordinary file system".
std::string onSpecialFileSystem(std::string_view what, std::string_view fileSystem);

/// Asks the kernel to start reading the file's first length bytes, so that a later read finds them.
void prefetchStart(const std::string& path, std::size_t length);

/// Reads of one opened file at any offset as parsers make them (small, mostly forward): past the
/// bytes held, whole pages are read into a window, and a regular stride of reads (chunk headers
/// between image data) has the pages it will reach read ahead.
class RangeReader {
public:
    explicit RangeReader(const OpenedFile& file) : mFile(file) {}

    /// As OpenedFile::readAt.
    bool read(std::uint64_t offset, std::uint8_t* into, std::size_t length, std::size_t& got);
    /// The byte at offset, or -1 past the end or when it cannot be read.
    int byteAt(std::uint64_t offset);

    const OpenedFile& file() const { return mFile; }

private:
    bool fill(std::uint64_t offset, std::size_t length);
    void predict(std::uint64_t offset);

    const OpenedFile& mFile;
    std::vector<std::uint8_t> mWindow;
    std::uint64_t mWindowStart = 0;
    std::uint64_t mLastMiss = 0;
    std::uint64_t mStride = 0;
    std::uint64_t mAdvisedUpTo = 0;
};

/// Up to kHeadLength bytes of the file's start into head; false when it cannot be read or is not
/// read (as openFile).
bool readHead(const std::string& path, std::vector<std::uint8_t>& head);

/// The whole content of a regular file of at most limit bytes (a sidecar), or why not (as openFile,
/// "larger than N MiB", or the system's reason).
Foundation::Result<std::string> readSmallFile(const std::string& path, std::size_t limit);

}  // namespace PhotoFolder
