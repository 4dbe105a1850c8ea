// The system calls that writing a file makes, behind an object that tests can replace.
#pragma once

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
    virtual int fsync(int fd);
    virtual int close(int fd);
    /// Gives the open file fd (made with O_TMPFILE) the name in the folder dirFd.
    virtual int linkAt(int fd, int dirFd, const char* name);
    virtual int renameAt(int dirFd, const char* from, const char* to);
    virtual int unlinkAt(int dirFd, const char* name);

    static FileOperations& defaultOperations();
    /// Installs operations as the default (none restores the real ones) and answers the previous one.
    static FileOperations* setDefaultOperations(FileOperations* operations);
};

}  // namespace Foundation
