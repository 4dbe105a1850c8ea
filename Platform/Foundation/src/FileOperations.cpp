// The real file operations.
#include "Foundation/FileOperations.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "ReplaceableDefault.h"

namespace Foundation {

int FileOperations::openAt(int dirFd, const char* name, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::openat(dirFd, name, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

ssize_t FileOperations::write(int fd, const void* bytes, std::size_t length) { return ::write(fd, bytes, length); }

int FileOperations::fsync(int fd) { return ::fsync(fd); }

int FileOperations::close(int fd) { return ::close(fd); }

int FileOperations::linkAt(int fd, int dirFd, const char* name) {
    // Through /proc, which needs no privilege; AT_EMPTY_PATH would need CAP_DAC_READ_SEARCH.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), dirFd, name, AT_SYMLINK_FOLLOW);
}

int FileOperations::renameAt(int dirFd, const char* from, const char* to) { return ::renameat(dirFd, from, dirFd, to); }

int FileOperations::unlinkAt(int dirFd, const char* name) { return ::unlinkat(dirFd, name, 0); }

FileOperations& FileOperations::defaultOperations() { return detail::ReplaceableDefault<FileOperations>::current(); }

FileOperations* FileOperations::setDefaultOperations(FileOperations* operations) {
    return detail::ReplaceableDefault<FileOperations>::install(operations);
}

}  // namespace Foundation
