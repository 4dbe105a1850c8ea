// The real file operations.
#include "Foundation/FileOperations.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "ReplaceableDefault.h"

namespace Foundation {

// Passes file work on to the system calls, giving DestinationFile one replaceable object for
// opening, writing, linking and renaming. Results and errno come back as the system left them,
// except that an open interrupted by a signal is tried again; the other calls leave EINTR to the
// caller.
int FileOperations::openAt(int dirFd, const char* name, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::openat(dirFd, name, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

ssize_t FileOperations::write(int fd, const void* bytes, std::size_t length) { return ::write(fd, bytes, length); }

int FileOperations::poll(pollfd* descriptors, nfds_t count, int timeoutMilliseconds) {
    return ::poll(descriptors, count, timeoutMilliseconds);
}

int FileOperations::fsync(int fd) { return ::fsync(fd); }

// Not repeated on EINTR: Linux has already released the descriptor, and its number may by then
// belong to another thread's file.
int FileOperations::close(int fd) { return ::close(fd); }

int FileOperations::linkAt(int fd, int dirFd, const char* name) {
    // Through /proc, which needs no privilege; AT_EMPTY_PATH would need CAP_DAC_READ_SEARCH.
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    // The /proc entry is itself a symbolic link, such as /proc/self/fd/7 for descriptor 7;
    // AT_SYMLINK_FOLLOW makes the new name refer to the open file instead of that entry.
    return ::linkat(AT_FDCWD, self.c_str(), dirFd, name, AT_SYMLINK_FOLLOW);
}

int FileOperations::renameAt(int dirFd, const char* from, const char* to) { return ::renameat(dirFd, from, dirFd, to); }

int FileOperations::unlinkAt(int dirFd, const char* name) { return ::unlinkat(dirFd, name, 0); }

int FileOperations::statAt(int dirFd, const char* name, struct stat* info, int flags) {
    return ::fstatat(dirFd, name, info, flags);
}

int FileOperations::fstat(int fd, struct stat* info) { return ::fstat(fd, info); }

int FileOperations::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int FileOperations::accessAt(int dirFd, const char* name, int mode, int flags) {
    return ::faccessat(dirFd, name, mode, flags);
}

// Adds no terminating zero and cuts a long text silently, so a result equal to size may be
// incomplete.
ssize_t FileOperations::readLink(const char* path, char* buffer, std::size_t size) {
    return ::readlink(path, buffer, size);
}

int FileOperations::fcntl(int fd, int command, int argument) { return ::fcntl(fd, command, argument); }

FileOperations& FileOperations::defaultOperations() { return detail::ReplaceableDefault<FileOperations>::current(); }

// A DestinationFile keeps a pointer to the operations it was opened with, so installed ones must
// outlive it.
FileOperations* FileOperations::setDefaultOperations(FileOperations* operations) {
    return detail::ReplaceableDefault<FileOperations>::install(operations);
}

}  // namespace Foundation
