// Writing an output file beside its destination and putting it in place once it is complete.
#include "Foundation/DestinationFile.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <random>
#include <utility>

#include "Foundation/FileOperations.h"
#include "PendingRemovals.h"

namespace Foundation {

namespace fs = std::filesystem;

namespace {

std::string reason(const fs::path& path, int code) { return path.string() + ": " + std::strerror(code); }

// Where a link in /proc/<pid>/fd (what /dev/stdout and /dev/fd/N lead to) points: an open file,
// whose link text ("pipe:[123]", "socket:[4]") is no path to follow.
struct OpenFileLink {
    bool isOne = false;
    bool ours = false;  // a descriptor of this process
    int fd = -1;
};

OpenFileLink openFileLink(const fs::path& link) {
    OpenFileLink found;
    char* dir = ::realpath(link.parent_path().c_str(), nullptr);
    if (dir == nullptr) return found;
    const fs::path parent(dir);
    std::free(dir);
    // /proc/<pid>/fd, or /proc/<pid>/task/<tid>/fd for /proc/thread-self.
    std::vector<std::string> parts;
    for (const auto& part : parent) parts.push_back(part.string());
    if (parts.size() < 4 || parts[0] != "/" || parts[1] != "proc" || parts.back() != "fd") return found;
    if (parts.size() != 4 && !(parts.size() == 6 && parts[3] == "task")) return found;
    found.isOne = true;
    long pid = 0;
    const std::string& pidText = parts[2];
    const auto parsed = std::from_chars(pidText.data(), pidText.data() + pidText.size(), pid);
    found.ours = parsed.ec == std::errc() && parsed.ptr == pidText.data() + pidText.size() && pid == ::getpid();
    const std::string name = link.filename().string();
    const auto number = std::from_chars(name.data(), name.data() + name.size(), found.fd);
    if (number.ec != std::errc() || number.ptr != name.data() + name.size()) found.fd = -1;
    return found;
}

enum class Resolution { File, OurDescriptor, OtherOpenFile, Failed };

// The text of the symbolic link at path. Its size from lstat is only a hint: /proc gives 0, and the
// link may have been replaced meanwhile; a text that fills the buffer may go on.
bool readLinkText(FileOperations& operations, const fs::path& path, off_t sizeHint, std::string& text) {
    std::size_t size = static_cast<std::size_t>(sizeHint > 0 ? sizeHint : 255) + 1;
    for (;;) {
        text.resize(size);
        const ssize_t length = operations.readLink(path.c_str(), text.data(), text.size());
        if (length < 0) return false;
        if (static_cast<std::size_t>(length) < size) {
            text.resize(static_cast<std::size_t>(length));
            return true;
        }
        if (size > PATH_MAX) {
            errno = ENAMETOOLONG;
            return false;
        }
        size *= 2;
    }
}

// Follows symbolic links to the file they finally name, which need not exist yet.
Resolution resolveLinks(FileOperations& operations, fs::path& path, int& descriptor, int& code) {
    for (int hops = 0; hops < 40; ++hops) {
        const OpenFileLink open = openFileLink(path);
        if (open.isOne && open.ours) {
            descriptor = open.fd;
            return Resolution::OurDescriptor;
        }
        struct stat info {};
        if (operations.statAt(AT_FDCWD, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) {
                code = errno;
                return Resolution::Failed;
            }
            return Resolution::File;
        }
        if (!S_ISLNK(info.st_mode)) return Resolution::File;
        if (open.isOne) return Resolution::OtherOpenFile;
        std::string link;
        if (!readLinkText(operations, path, info.st_size, link)) {
            code = errno;
            return Resolution::Failed;
        }
        fs::path next(link);
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    code = ELOOP;
    return Resolution::Failed;
}

// A copy of this process's descriptor that shares its offset, so that the bytes land where the next
// write through fd would; fails with EBADF unless it is open for writing.
int duplicateForWriting(FileOperations& operations, int fd) {
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    const int flags = operations.fcntl(fd, F_GETFL, 0);
    if (flags < 0) return -1;
    if ((flags & O_PATH) || (flags & O_ACCMODE) == O_RDONLY) {
        errno = EBADF;
        return -1;
    }
    return operations.fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

std::string randomSuffix() {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    std::string suffix(6, 'X');
    for (char& c : suffix) c = kAlphabet[pick(generator)];
    return suffix;
}

// ".<name>.XXXXXX", cut so that it stays within the name limit.
std::string temporaryNameFor(const std::string& name) {
    return "." + name.substr(0, NAME_MAX - 8) + "." + randomSuffix();
}

// Gives the new file the owner and permissions of the one it replaces. A file system that cannot
// set modes is accepted as long as the new file grants no more than the old one did; errno says why not.
bool copyAttributes(FileOperations& operations, int fd, const struct stat& old) {
    struct stat now {};
    if (operations.fstat(fd, &now) != 0) return false;
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
        // Only root can give a file away; for anyone else this is a no-op at best.
        [[maybe_unused]] int ignored = ::fchown(fd, old.st_uid, old.st_gid);
    }
    const mode_t wanted = old.st_mode & 07777;
    if (operations.fchmod(fd, wanted) == 0) return true;
    // The mode it was made with: fchown clears only set-id bits, which a new file does not have.
    return (now.st_mode & 07777 & ~wanted) == 0;
}

// What writing to a destination takes, found out without creating anything.
struct Plan {
    enum class Kind { OurDescriptor, OtherOpenFile, Direct, Replace } kind = Kind::Replace;
    fs::path target;     // the file that symbolic links lead to
    int descriptor = -1; // for OurDescriptor
    int dirFd = -1;      // for Replace: the target's folder
    std::string name;    // for Replace: the target's name in it
    bool exists = false;
    struct stat existing {};
};

void closeDir(Plan& plan) {
    if (plan.dirFd >= 0) ::close(std::exchange(plan.dirFd, -1));
}

// Resolves the destination and checks what can be checked; 0, else the errno that open would give.
int prepare(FileOperations& operations, const fs::path& destination, Plan& plan) {
    if (destination.empty()) return ENOENT;
    plan.target = destination;
    int code = 0;
    switch (resolveLinks(operations, plan.target, plan.descriptor, code)) {
        case Resolution::Failed: return code;
        case Resolution::OurDescriptor: plan.kind = Plan::Kind::OurDescriptor; return 0;
        case Resolution::OtherOpenFile: plan.kind = Plan::Kind::OtherOpenFile; return 0;
        case Resolution::File: break;
    }
    plan.name = plan.target.filename().string();
    if (plan.name.empty() || plan.name == "." || plan.name == "..") return EISDIR;
    if (plan.name.size() > NAME_MAX) return ENAMETOOLONG;
    fs::path folder = plan.target.parent_path();
    if (folder.empty()) folder = ".";
    // O_PATH needs only search permission, as creating a file in the folder does.
    plan.dirFd = operations.openAt(AT_FDCWD, folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC, 0);
    if (plan.dirFd < 0) return errno;

    plan.exists = operations.statAt(plan.dirFd, plan.name.c_str(), &plan.existing, 0) == 0;
    if (!plan.exists && errno != ENOENT) return errno;
    if (plan.exists && S_ISDIR(plan.existing.st_mode)) return EISDIR;
    if (plan.exists && !S_ISREG(plan.existing.st_mode)) {
        // A pipe or a terminal: nothing to keep, and nothing could be renamed over it.
        plan.kind = Plan::Kind::Direct;
        return 0;
    }
    // fopen would refuse a file the user may not write; replacing it must not get round that.
    if (plan.exists && operations.accessAt(plan.dirFd, plan.name.c_str(), W_OK, AT_EACCESS) != 0) return errno;
    if (operations.accessAt(plan.dirFd, ".", W_OK | X_OK, AT_EACCESS) != 0) return errno;
    plan.kind = Plan::Kind::Replace;
    return 0;
}

// A file system without O_TMPFILE answers one of these; /proc is needed to give the file a name.
bool canMakeUnnamedFiles(FileOperations& operations) {
    return operations.accessAt(AT_FDCWD, "/proc/self/fd", X_OK, 0) == 0;
}
bool lacksUnnamedFiles(int code) { return code == EOPNOTSUPP || code == EISDIR || code == EINVAL; }

// Gives the new file a name with naming (an O_EXCL create or a link, both refused with EEXIST where the
// name is taken) and only then remembers it in slot for removal on a signal, so that a signal never
// removes a file of that name that is someone else's. One that comes in between waits until it is
// remembered. Answers what naming answered, with its errno.
template <class Naming>
int namePendingFile(int dirFd, const std::string& name, int& slot, Naming naming) {
    int result;
    int code;
    {
        detail::RemovalSignalsHeld held;
        result = naming();
        code = errno;
        if (result >= 0) slot = detail::rememberPendingFile(dirFd, name.c_str());
    }
    errno = code;
    return result;
}

}  // namespace

DestinationFile::DestinationFile(fs::path destination, FileOperations& operations)
    : mDestination(std::move(destination)), mOperations(&operations) {}

DestinationFile::DestinationFile(DestinationFile&& other) noexcept
    : mDestination(std::move(other.mDestination)),
      mOperations(other.mOperations),
      mFd(std::exchange(other.mFd, -1)),
      mDirFd(std::exchange(other.mDirFd, -1)),
      mName(std::move(other.mName)),
      mTemporaryName(std::exchange(other.mTemporaryName, {})),
      mPendingSlot(std::exchange(other.mPendingSlot, -1)) {}

DestinationFile::~DestinationFile() { abandon(); }

bool DestinationFile::check(const fs::path& destination, std::string* error) {
    FileOperations& operations = FileOperations::defaultOperations();
    Plan plan;
    int code = prepare(operations, destination, plan);
    if (code == 0 && plan.kind == Plan::Kind::OurDescriptor) {
        const int fd = duplicateForWriting(operations, plan.descriptor);
        if (fd < 0) code = errno;
        else ::close(fd);
    } else if (code == 0 && plan.kind == Plan::Kind::Direct) {
        if (operations.accessAt(plan.dirFd, plan.name.c_str(), W_OK, AT_EACCESS) != 0) code = errno;
    } else if (code == 0 && plan.kind == Plan::Kind::OtherOpenFile) {
        if (operations.accessAt(AT_FDCWD, plan.target.c_str(), W_OK, 0) != 0) code = errno;
    }
    closeDir(plan);
    if (code != 0 && error != nullptr) *error = reason(destination, code);
    return code == 0;
}

std::optional<DestinationFile> DestinationFile::open(const fs::path& destination, std::string* error) {
    Plan plan;
    auto failed = [&](int code) -> std::optional<DestinationFile> {
        closeDir(plan);
        if (error != nullptr) *error = reason(destination, code);
        return std::nullopt;
    };
    FileOperations& operations = FileOperations::defaultOperations();
    if (const int code = prepare(operations, destination, plan); code != 0) return failed(code);

    DestinationFile file(destination, operations);
    switch (plan.kind) {
        case Plan::Kind::OurDescriptor:
            file.mFd = duplicateForWriting(operations, plan.descriptor);
            if (file.mFd < 0) return failed(errno);
            return file;
        case Plan::Kind::OtherOpenFile:
            // Another process's descriptor can only be reached by opening it; add to it, replace nothing.
            file.mFd = operations.openAt(AT_FDCWD, plan.target.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC, 0);
            if (file.mFd < 0) return failed(errno);
            return file;
        case Plan::Kind::Direct:
            file.mFd = operations.openAt(plan.dirFd, plan.name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC, 0);
            if (file.mFd < 0) return failed(errno);
            closeDir(plan);
            return file;
        case Plan::Kind::Replace: break;
    }

    file.mDirFd = std::exchange(plan.dirFd, -1);
    file.mName = plan.name;
    // Mode 0666 lets the umask apply, as fopen does.
    if (canMakeUnnamedFiles(operations)) {
        file.mFd = operations.openAt(file.mDirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (file.mFd < 0 && !lacksUnnamedFiles(errno)) return failed(errno);
    }
    for (int attempt = 0; file.mFd < 0 && attempt < 100; ++attempt) {
        const std::string name = temporaryNameFor(file.mName);
        file.mFd = namePendingFile(file.mDirFd, name, file.mPendingSlot, [&] {
            return operations.openAt(file.mDirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        });
        if (file.mFd >= 0) file.mTemporaryName = name;
        else if (errno != EEXIST) return failed(errno);  // EEXIST: someone else's file
    }
    if (file.mFd < 0) return failed(EEXIST);
    // On a failure here file removes its own.
    if (plan.exists && !copyAttributes(operations, file.mFd, plan.existing)) return failed(errno);
    return file;
}

bool DestinationFile::fail(std::string* error, int code) {
    if (error != nullptr) *error = reason(mDestination, code);
    abandon();
    return false;
}

bool DestinationFile::write(std::string_view bytes, std::string* error) {
    if (mFd < 0) return fail(error, EBADF);
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = mOperations->write(mFd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                // A descriptor handed over non-blocking (a socket): wait until it takes more.
                pollfd ready{mFd, POLLOUT, 0};
                if (mOperations->poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
            }
            return fail(error, errno);
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Names the unnamed file beside the destination, so that renaming it over the destination is the one
// step that changes what is there (linking over an existing name would fail).
bool DestinationFile::linkUnnamed(int& code) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = temporaryNameFor(mName);
        auto link = [&] { return mOperations->linkAt(mFd, mDirFd, name.c_str()); };
        if (namePendingFile(mDirFd, name, mPendingSlot, link) == 0) {
            mTemporaryName = name;
            return true;
        }
        code = errno;
        if (code != EEXIST) return false;  // EEXIST: someone else's file
    }
    return false;
}

bool DestinationFile::commit(std::string* error) {
    if (mFd < 0) return fail(error, EBADF);
    if (mDirFd < 0) {
        // Written directly: the close is the last step; Linux releases the descriptor even on EINTR.
        if (mOperations->close(std::exchange(mFd, -1)) != 0 && errno != EINTR) return fail(error, errno);
        return true;
    }
    if (mOperations->fsync(mFd) != 0) return fail(error, errno);
    int code = 0;
    if (mTemporaryName.empty() && !linkUnnamed(code)) return fail(error, code);
    if (mOperations->close(std::exchange(mFd, -1)) != 0 && errno != EINTR) return fail(error, errno);
    if (mOperations->renameAt(mDirFd, mTemporaryName.c_str(), mName.c_str()) != 0) return fail(error, errno);
    mTemporaryName.clear();
    forgetTemporary();
    ::close(std::exchange(mDirFd, -1));
    return true;
}

void DestinationFile::forgetTemporary() {
    detail::forgetPendingFile(std::exchange(mPendingSlot, -1));
}

void DestinationFile::abandon() {
    if (mFd >= 0) mOperations->close(std::exchange(mFd, -1));
    if (!mTemporaryName.empty()) {
        mOperations->unlinkAt(mDirFd, mTemporaryName.c_str());
        mTemporaryName.clear();
    }
    forgetTemporary();
    if (mDirFd >= 0) ::close(std::exchange(mDirFd, -1));
}

}  // namespace Foundation
