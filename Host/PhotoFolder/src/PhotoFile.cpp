// Reading photo files with plain system calls: one read of the start, page-sized reads where asked.
#include "PhotoFile.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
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

// The special file system of the file open at fd, or none; the answer for the last device asked
// about is kept, since a folder's files share one (and one device is one file system).
Foundation::Result<std::optional<std::string_view>> specialFileSystemOf(int fd, dev_t device) {
    thread_local std::optional<std::pair<dev_t, std::optional<std::string_view>>> last;
    if (last && last->first == device) return last->second;
    struct statfs facts {};
    if (::fstatfs(fd, &facts) != 0) return Foundation::failure(std::strerror(errno));
    last.emplace(device, specialFileSystem(static_cast<long>(facts.f_type)));
    return last->second;
}

// A file opened for reading, with what the descriptor says it is.
struct OpenedForReading {
    int fd;
    struct statx facts;
};

// Opens a regular file of an ordinary file system without blocking on anything else (a FIFO, a
// device) and without reading from it: what it is is asked of the descriptor, after the open. A file
// manager standing in for the system's (tests refusing a file even to root) is asked too; the
// system's own would only say again what the open said.
Foundation::Result<OpenedForReading> openForReading(const std::string& path) {
    OpenedForReading opened{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY), {}};
    if (opened.fd < 0) return Foundation::failure(std::strerror(errno));
    const auto refuse = [&](std::string why) {
        ::close(opened.fd);
        return Foundation::failure(std::move(why));
    };
    if (::statx(opened.fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &opened.facts) != 0)
        return refuse(std::strerror(errno));
    if (!S_ISREG(opened.facts.stx_mode)) return refuse("not a regular file");
    const dev_t device = ::makedev(opened.facts.stx_dev_major, opened.facts.stx_dev_minor);
    const auto special = specialFileSystemOf(opened.fd, device);
    if (!special) return refuse(special.error().message);
    if (*special) return refuse(onSpecialFileSystem("a file", **special));
    const Foundation::FileManager& manager = Foundation::FileManager::defaultManager();
    if (typeid(manager) != typeid(Foundation::FileManager) && !manager.isReadableFileAtPath(path))
        return refuse(std::strerror(EACCES));
    return opened;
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
    const int fd = opened->fd;
    file.fd = fd;
    const struct statx& facts = opened->facts;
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
    // Only asks the kernel: nothing is read here, whatever the file is.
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
    // Four system calls a file (the file system's is mostly known): this runs over every file before
    // the first answer.
    const auto opened = openForReading(path);
    if (!opened) return false;
    head.resize(kHeadLength);
    std::size_t length = 0;
    const bool read = readFully(opened->fd, head.data(), head.size(), 0, length);
    ::close(opened->fd);
    head.resize(length);
    return read;
}

Foundation::Result<std::string> readSmallFile(const std::string& path, std::size_t limit) {
    const auto opened = openForReading(path);
    if (!opened) return opened.error();
    const int fd = opened->fd;
    const auto refuse = [&](std::string why) {
        ::close(fd);
        return Foundation::failure(std::move(why));
    };
    const std::string tooLarge = "larger than " + std::to_string(limit >> 20) + " MiB";
    if (opened->facts.stx_size > limit) return refuse(tooLarge);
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

std::optional<std::string_view> specialFileSystem(long fileSystemType) {
    // linux/magic.h's numbers; configfs, fusectl and mqueue are not in every version of it.
    static constexpr std::pair<unsigned long, std::string_view> kSpecial[] = {
        {PROC_SUPER_MAGIC, "procfs"},     {SYSFS_MAGIC, "sysfs"},         {DEBUGFS_MAGIC, "debugfs"},
        {TRACEFS_MAGIC, "tracefs"},       {SECURITYFS_MAGIC, "securityfs"}, {CGROUP_SUPER_MAGIC, "cgroup"},
        {CGROUP2_SUPER_MAGIC, "cgroup2"}, {BPF_FS_MAGIC, "bpf"},          {PSTOREFS_MAGIC, "pstore"},
        {EFIVARFS_MAGIC, "efivarfs"},     {SELINUX_MAGIC, "selinuxfs"},   {SMACK_MAGIC, "smackfs"},
        {BINFMTFS_MAGIC, "binfmt_misc"},  {DEVPTS_SUPER_MAGIC, "devpts"}, {NSFS_MAGIC, "nsfs"},
        {0x62656570, "configfs"},         {0x65735543, "fusectl"},        {0x19800202, "mqueue"},
    };
    // f_type is signed on some machines: compare its 32 bits.
    const auto type = static_cast<std::uint32_t>(fileSystemType);
    for (const auto& [magic, name] : kSpecial)
        if (type == static_cast<std::uint32_t>(magic)) return name;
    return std::nullopt;
}

std::string onSpecialFileSystem(std::string_view what, std::string_view fileSystem) {
    return std::string(what) + " of " + std::string(fileSystem) + ", not of an ordinary file system";
}

}  // namespace PhotoFolder
