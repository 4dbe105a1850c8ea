// Writing an output file beside its destination and renaming it into place once it is complete.
#include "Foundation/DestinationFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <random>
#include <utility>

namespace Foundation {

namespace fs = std::filesystem;

namespace {

std::string reason(const fs::path& path, int code) { return path.string() + ": " + std::strerror(code); }

// A link in /proc/<pid>/fd (what /dev/stdout and /dev/fd/N lead to) names a file that is already
// open, such as a pipe or a shell's redirection; its text ("pipe:[123]") is no path to follow.
bool isOpenFileLink(const fs::path& link) {
    char* dir = ::realpath(link.parent_path().c_str(), nullptr);
    if (dir == nullptr) return false;
    const fs::path parent(dir);
    std::free(dir);
    auto part = parent.begin();
    if (part == parent.end() || *part != "/" || ++part == parent.end() || *part != "proc") return false;
    const auto last = std::prev(parent.end());
    return *last == "fd" && std::distance(parent.begin(), last) >= 3;
}

enum class Resolution { File, OpenFile, Failed };

// Follows symbolic links to the file they finally name, which need not exist yet.
Resolution resolveLinks(fs::path& path, int& code) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return Resolution::File;
        if (isOpenFileLink(path)) return Resolution::OpenFile;
        std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 256) + 1, '\0');
        ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
        if (length < 0) {
            code = errno;
            return Resolution::Failed;
        }
        link.resize(static_cast<std::size_t>(length));
        fs::path next(link);
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    code = ELOOP;
    return Resolution::Failed;
}

// Opens a file for writing in place, retrying when interrupted.
int openDirectly(const fs::path& path, int flags) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

std::string randomSuffix() {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937_64 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
    std::string suffix(6, 'X');
    for (char& c : suffix) c = kAlphabet[pick(generator)];
    return suffix;
}

// Creates ".<name>.XXXXXX" beside target; mode 0666 lets the umask apply, as fopen does.
int createTemporary(const fs::path& target, fs::path& temporary, int& code) {
    fs::path dir = target.parent_path();
    if (dir.empty()) dir = ".";
    // Room for the dot and the suffix within the usual 255-byte name limit.
    std::string name = target.filename().string().substr(0, 240);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = dir / ("." + name + "." + randomSuffix());
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST && errno != EINTR) break;
    }
    code = errno;
    temporary.clear();
    return -1;
}

// Gives the new file the owner and permissions of the one it replaces. A file system that cannot
// set modes is accepted as long as the new file grants no more than the old one did.
bool copyAttributes(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) != 0) return false;
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
        // Only root can give a file away; for anyone else this is a no-op at best.
        [[maybe_unused]] int ignored = ::fchown(fd, old.st_uid, old.st_gid);
    }
    const mode_t wanted = old.st_mode & 07777;
    if (::fchmod(fd, wanted) == 0) return true;
    const int code = errno;
    if (::fstat(fd, &now) == 0 && (now.st_mode & 07777 & ~wanted) == 0) return true;
    errno = code;
    return false;
}

}  // namespace

DestinationFile::DestinationFile(fs::path destination, fs::path target, fs::path temporary, int fd)
    : mDestination(std::move(destination)), mTarget(std::move(target)), mTemporary(std::move(temporary)), mFd(fd) {}

DestinationFile::DestinationFile(DestinationFile&& other) noexcept
    : mDestination(std::move(other.mDestination)),
      mTarget(std::move(other.mTarget)),
      mTemporary(std::exchange(other.mTemporary, {})),
      mFd(std::exchange(other.mFd, -1)) {}

DestinationFile::~DestinationFile() { abandon(); }

std::optional<DestinationFile> DestinationFile::open(const fs::path& destination, std::string* error) {
    auto failed = [&](int code) -> std::optional<DestinationFile> {
        if (error != nullptr) *error = reason(destination, code);
        return std::nullopt;
    };
    if (destination.empty()) return failed(ENOENT);

    fs::path target = destination;
    int code = 0;
    const Resolution resolution = resolveLinks(target, code);
    if (resolution == Resolution::Failed) return failed(code);
    if (resolution == Resolution::OpenFile) {
        // Whoever opened it chose how (a shell's > has truncated, >> appends): add to it, replace nothing.
        const int fd = openDirectly(target, O_APPEND);
        if (fd < 0) return failed(errno);
        return DestinationFile(destination, target, {}, fd);
    }

    struct stat info {};
    const bool exists = ::stat(target.c_str(), &info) == 0;
    if (!exists && errno != ENOENT) return failed(errno);

    if (exists && !S_ISREG(info.st_mode)) {
        // A pipe or a terminal: nothing to keep, and nothing could be renamed over it.
        const int fd = openDirectly(target, 0);
        if (fd < 0) return failed(errno);
        return DestinationFile(destination, target, {}, fd);
    }
    // fopen would refuse a file the user may not write; renaming over it must not get round that.
    if (exists && ::access(target.c_str(), W_OK) != 0) return failed(errno);

    fs::path temporary;
    int fd = createTemporary(target, temporary, code);
    if (fd < 0) return failed(code);
    DestinationFile file(destination, target, temporary, fd);
    if (exists && !copyAttributes(fd, info)) return failed(errno);  // file's destructor removes the temporary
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
        ssize_t written = ::write(mFd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return fail(error, errno);
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

bool DestinationFile::commit(std::string* error) {
    if (mFd < 0) return fail(error, EBADF);
    if (!mTemporary.empty() && ::fsync(mFd) != 0) return fail(error, errno);
    // Linux releases the descriptor even when close reports EINTR.
    const int closed = ::close(std::exchange(mFd, -1));
    if (closed != 0 && errno != EINTR) return fail(error, errno);
    if (mTemporary.empty()) return true;
    if (::rename(mTemporary.c_str(), mTarget.c_str()) != 0) return fail(error, errno);
    mTemporary.clear();
    return true;
}

void DestinationFile::abandon() {
    if (mFd >= 0) ::close(std::exchange(mFd, -1));
    if (!mTemporary.empty()) {
        ::unlink(mTemporary.c_str());
        mTemporary.clear();
    }
}

}  // namespace Foundation
