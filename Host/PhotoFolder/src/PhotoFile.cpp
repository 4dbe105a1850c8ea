// Reading photo files with plain system calls: one read of the start, page-sized reads where asked.
#include "PhotoFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <typeinfo>
#include <utility>

#include "Foundation/FileManager.h"
#include "PhotoDates.h"

namespace PhotoFolder {
namespace {

std::vector<std::uint8_t>& scratch() {
    thread_local std::vector<std::uint8_t> buffer;
    return buffer;
}

// Reads up to wanted bytes; a short read once expected bytes are in is taken as the end of the file,
// which saves the extra read that would only confirm it.
bool readFully(int fd, std::uint8_t* into, std::size_t wanted, std::size_t expected, std::size_t& got) {
    got = 0;
    while (got < wanted) {
        const std::size_t asked = wanted - got;
        const ssize_t n = ::read(fd, into + got, asked);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
        if (got >= expected && static_cast<std::size_t>(n) < asked) break;
    }
    return true;
}

// Opens the file without blocking on anything that is not a regular file. A file manager standing in
// for the system's (tests refusing a file even to root) is asked too; the system's own would only
// say again what the open said.
Foundation::Result<int> openForReading(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return Foundation::failure(std::strerror(errno));
    const Foundation::FileManager& manager = Foundation::FileManager::defaultManager();
    if (typeid(manager) != typeid(Foundation::FileManager) && !manager.isReadableFileAtPath(path)) {
        ::close(fd);
        return Foundation::failure(std::strerror(EACCES));
    }
    return fd;
}

}  // namespace

OpenedFile::OpenedFile(OpenedFile&& other) noexcept
    : error(std::move(other.error)),
      size(other.size),
      modified(other.modified),
      born(other.born),
      bytes(other.bytes),
      length(other.length),
      whole(other.whole),
      fd(std::exchange(other.fd, -1)) {}

OpenedFile::~OpenedFile() {
    if (fd >= 0) ::close(fd);
}

bool OpenedFile::readAt(std::uint64_t offset, std::uint8_t* into, std::size_t wanted, std::size_t& got) const {
    got = 0;
    if (offset >= size) return true;
    wanted = static_cast<std::size_t>(std::min<std::uint64_t>(wanted, size - offset));
    if (offset < length) {
        got = std::min(wanted, length - static_cast<std::size_t>(offset));
        std::memcpy(into, bytes + offset, got);
    }
    while (got < wanted) {
        if (fd < 0) return false;
        const ssize_t n = ::pread(fd, into + got, wanted - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // shrunk since it was opened, or unreadable
        got += static_cast<std::size_t>(n);
    }
    return true;
}

OpenedFile openFile(const std::string& path, std::size_t headLength) {
    OpenedFile file;
    const auto opened = openForReading(path);
    if (!opened) {
        file.error = opened.error().message;
        return file;
    }
    const int fd = *opened;
    file.fd = fd;
    struct statx facts {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &facts) != 0) {
        file.error = std::strerror(errno);
        return file;
    }
    if (!S_ISREG(facts.stx_mode)) {
        file.error = "not a regular file";
        return file;
    }
    file.size = facts.stx_size;
    file.modified = instantOf(facts.stx_mtime.tv_sec, facts.stx_mtime.tv_nsec);
    if (facts.stx_mask & STATX_BTIME) file.born = instantOf(facts.stx_btime.tv_sec, facts.stx_btime.tv_nsec);
    file.whole = file.size <= headLength;
    // Kernel readahead would pull in megabytes of picture data behind every small read.
    if (!file.whole) ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    // One byte more than statx said: a file that grew meanwhile is then read as a large one.
    const std::size_t wanted = file.whole ? file.size + 1 : headLength;
    auto& buffer = scratch();
    if (buffer.size() < wanted) buffer.resize(wanted);
    if (!readFully(fd, buffer.data(), wanted, file.whole ? file.size : wanted, file.length))
        file.error = std::strerror(errno);
    if (file.whole && file.length > file.size) {
        file.whole = false;
        file.length = file.size;
    }
    file.bytes = buffer.data();
    if (file.whole) {
        ::close(fd);
        file.fd = -1;
    }
    return file;
}

void prefetchStart(const std::string& path, std::size_t length) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return;
    ::posix_fadvise(fd, 0, static_cast<off_t>(length), POSIX_FADV_WILLNEED);
    ::close(fd);
}

namespace {

constexpr std::uint64_t kPage = 4096;
// A stride seen twice is followed this many steps ahead; a parser's chunk walk then waits on
// storage once per this many chunks.
constexpr int kStridesAhead = 32;
// Strides longer than this are no chunk walk worth reading ahead for.
constexpr std::uint64_t kLongestStride = 16 << 20;
// Reads at least this long go straight into the caller's memory.
constexpr std::size_t kDirectRead = 64 << 10;

}  // namespace

bool RangeReader::fill(std::uint64_t offset, std::size_t length) {
    predict(offset);
    const std::uint64_t start = offset / kPage * kPage;
    const std::uint64_t end = std::min<std::uint64_t>((offset + length + kPage - 1) / kPage * kPage, mFile.size);
    mWindow.resize(static_cast<std::size_t>(end - start));
    std::size_t got = 0;
    const bool read = mFile.readAt(start, mWindow.data(), mWindow.size(), got);
    mWindow.resize(got);
    mWindowStart = start;
    return read;
}

void RangeReader::predict(std::uint64_t offset) {
    const std::uint64_t stride = offset > mLastMiss ? offset - mLastMiss : 0;
    const bool repeated = stride != 0 && stride == mStride && stride <= kLongestStride;
    mStride = stride;
    mLastMiss = offset;
    if (!repeated || mFile.fd < 0) return;
    std::uint64_t at = std::max(offset + stride, mAdvisedUpTo);
    const std::uint64_t until = offset + stride * kStridesAhead;
    for (; at < until && at < mFile.size; at += stride)
        ::posix_fadvise(mFile.fd, static_cast<off_t>(at / kPage * kPage), static_cast<off_t>(kPage),
                        POSIX_FADV_WILLNEED);
    mAdvisedUpTo = at;
}

bool RangeReader::read(std::uint64_t offset, std::uint8_t* into, std::size_t length, std::size_t& got) {
    got = 0;
    if (offset >= mFile.size) return true;
    length = static_cast<std::size_t>(std::min<std::uint64_t>(length, mFile.size - offset));
    while (got < length) {
        const std::uint64_t at = offset + got;
        const std::size_t left = length - got;
        if (at < mFile.length) {
            const std::size_t n = std::min(left, mFile.length - static_cast<std::size_t>(at));
            std::memcpy(into + got, mFile.bytes + at, n);
            got += n;
            continue;
        }
        if (at >= mWindowStart && at < mWindowStart + mWindow.size()) {
            const std::size_t from = static_cast<std::size_t>(at - mWindowStart);
            const std::size_t n = std::min(left, mWindow.size() - from);
            std::memcpy(into + got, mWindow.data() + from, n);
            got += n;
            continue;
        }
        if (left >= kDirectRead) {
            predict(at);
            std::size_t direct = 0;
            const bool read = mFile.readAt(at, into + got, left, direct);
            got += direct;
            return read && got == length;
        }
        if (!fill(at, left) || at < mWindowStart || at >= mWindowStart + mWindow.size()) return false;
    }
    return true;
}

int RangeReader::byteAt(std::uint64_t offset) {
    if (offset < mFile.length) return mFile.bytes[offset];
    if (offset >= mWindowStart && offset < mWindowStart + mWindow.size()) return mWindow[offset - mWindowStart];
    std::uint8_t byte = 0;
    std::size_t got = 0;
    return read(offset, &byte, 1, got) && got == 1 ? byte : -1;
}

bool readHead(const std::string& path, std::vector<std::uint8_t>& head) {
    // Three system calls a file: this runs over every file before the first answer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    head.resize(kHeadLength);
    std::size_t length = 0;
    const bool read = readFully(fd, head.data(), head.size(), 0, length);
    ::close(fd);
    head.resize(length);
    return read;
}

Foundation::Result<std::string> readSmallFile(const std::string& path, std::size_t limit) {
    const auto opened = openForReading(path);
    if (!opened) return opened.error();
    const int fd = *opened;
    const auto refuse = [&](std::string why) {
        ::close(fd);
        return Foundation::failure(std::move(why));
    };
    const std::string tooLarge = "larger than " + std::to_string(limit >> 20) + " MiB";
    struct stat facts {};
    if (::fstat(fd, &facts) != 0) return refuse(std::strerror(errno));
    if (!S_ISREG(facts.st_mode)) return refuse("not a regular file");
    if (static_cast<std::uint64_t>(facts.st_size) > limit) return refuse(tooLarge);
    std::string content;
    char chunk[16384];
    for (;;) {
        if (content.size() > limit) return refuse(tooLarge);  // grown since fstat
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refuse(std::strerror(errno));
        if (n == 0) break;
        content.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return content;
}

}  // namespace PhotoFolder
