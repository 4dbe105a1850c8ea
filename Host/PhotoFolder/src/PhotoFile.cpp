// Reading photo files with plain system calls: one read for a small file, the start of a large one.
#include "PhotoFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

// Opens the file without blocking on anything that is not a regular file; readable as the file
// manager says, so that tests can refuse a file even to root.
int openForReading(const std::string& path, std::string& error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    if (!Foundation::FileManager::defaultManager().isReadableFileAtPath(path)) {
        ::close(fd);
        error = std::strerror(EACCES);
        return -1;
    }
    return fd;
}

}  // namespace

OpenedFile openFile(const std::string& path, std::size_t wholeLimit) {
    OpenedFile file;
    const int fd = openForReading(path, file.error);
    if (fd < 0) return file;
    struct statx facts {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &facts) != 0) {
        file.error = std::strerror(errno);
        ::close(fd);
        return file;
    }
    if (!S_ISREG(facts.stx_mode)) {
        file.error = "not a regular file";
        ::close(fd);
        return file;
    }
    file.size = facts.stx_size;
    file.modified = instantOf(facts.stx_mtime.tv_sec, facts.stx_mtime.tv_nsec);
    if (facts.stx_mask & STATX_BTIME) file.born = instantOf(facts.stx_btime.tv_sec, facts.stx_btime.tv_nsec);
    file.whole = file.size <= wholeLimit;
    // One byte more than statx said: a file that grew meanwhile is then read by path, in full.
    const std::size_t wanted = file.whole ? file.size + 1 : kHeadLength;
    auto& buffer = scratch();
    if (buffer.size() < wanted) buffer.resize(wanted);
    if (!readFully(fd, buffer.data(), wanted, file.whole ? file.size : wanted, file.length))
        file.error = std::strerror(errno);
    if (file.whole && file.length > file.size) {
        file.whole = false;
        file.length = file.size;
    }
    file.bytes = buffer.data();
    ::close(fd);
    return file;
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

std::optional<std::vector<std::uint8_t>> readRange(const std::string& path, std::uint64_t offset, std::size_t length,
                                                   std::string& error) {
    const int fd = openForReading(path, error);
    if (fd < 0) return std::nullopt;
    std::vector<std::uint8_t> bytes(length);
    std::size_t got = 0;
    while (got < length) {
        const ssize_t n = ::pread(fd, bytes.data() + got, length - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

std::optional<std::string> readSmallFile(const std::string& path, std::size_t limit, std::string& error) {
    const int fd = openForReading(path, error);
    if (fd < 0) return std::nullopt;
    const auto refuse = [&](std::string why) {
        error = std::move(why);
        ::close(fd);
        return std::nullopt;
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
