// The system calls that writing a file makes, behind an object that tests can replace.
#pragma once

#include <poll.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace Foundation {

/// Each operation behaves as the system call it names: -1 with errno set on failure. Tests install a
/// subclass that fails one step, to show what a full disk or a failing file server does.
class FileOperations {
public:
    virtual ~FileOperations() = default;
    virtual int openAt(int dirFd, const char* name, int flags, mode_t mode);
    virtual ssize_t write(int fd, const void* bytes, std::size_t length);
    virtual int poll(pollfd* descriptors, nfds_t count, int timeoutMilliseconds);
    virtual int fsync(int fd);
    virtual int close(int fd);
    /// Gives the open file fd (made with O_TMPFILE) the name in the folder dirFd.
    virtual int linkAt(int fd, int dirFd, const char* name);
    virtual int renameAt(int dirFd, const char* from, const char* to);
    virtual int unlinkAt(int dirFd, const char* name);

    virtual int statAt(int dirFd, const char* name, struct stat* info, int flags);
    virtual int fstat(int fd, struct stat* info);
    virtual int fchmod(int fd, mode_t mode);
    /// faccessat(2): whether the name in dirFd (AT_FDCWD: a path) may be used as mode says.
    virtual int accessAt(int dirFd, const char* name, int mode, int flags);
    virtual ssize_t readLink(const char* path, char* buffer, std::size_t size);
    /// The commands that take an int or nothing (F_GETFL, F_DUPFD_CLOEXEC).
    virtual int fcntl(int fd, int command, int argument);

    static FileOperations& defaultOperations();
    /// Installs operations as the default (none restores the real ones) and answers the previous one.
    static FileOperations* setDefaultOperations(FileOperations* operations);
};

}  // namespace Foundation
