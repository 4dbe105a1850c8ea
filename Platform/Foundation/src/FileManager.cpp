// The real file manager and the home directory.
#include "Foundation/FileManager.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "ReplaceableDefault.h"

namespace Foundation {

// Answers questions about paths, reads whole files into memory and finds the home directory
// through POSIX calls. Failures come back as false, an empty optional or an empty path, without
// the reason. The manager in use is shared by the whole process and can be swapped.
bool FileManager::fileExistsAtPath(const std::filesystem::path& path) const {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// access judges by the real user ID, not the effective one.
bool FileManager::isReadableFileAtPath(const std::filesystem::path& path) const {
    return ::access(path.c_str(), R_OK) == 0;
}

std::optional<ByteBuffer> FileManager::contentsAtPath(const std::filesystem::path& path) const {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return std::nullopt;

    ByteBuffer contents;
    struct stat info {};
    // The size only guides the reservation: the file may change meanwhile, and /proc files report
    // 0, so the loop below reads until end of file.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        contents.reserve(static_cast<std::size_t>(info.st_size));
    }
    char chunk[65536];
    bool ok = true;
    while (true) {
        ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (got == 0) break;
        contents.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    // A failed read drops what was already gathered, whereas an empty file gives an empty buffer.
    if (!ok) return std::nullopt;
    return contents;
}

FileManager& FileManager::defaultManager() { return detail::ReplaceableDefault<FileManager>::current(); }

FileManager* FileManager::setDefaultManager(FileManager* manager) {
    return detail::ReplaceableDefault<FileManager>::install(manager);
}

std::filesystem::path homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return home;

    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
    passwd entry{};
    passwd* found = nullptr;
    int error;
    // getpwuid_r returns its error instead of setting errno. Starting from 1024 bytes, ERANGE
    // doubles the buffer up to 1048576; if that is still too small, the result is an empty path.
    while ((error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (error != 0 || found == nullptr || found->pw_dir == nullptr) return {};
    return found->pw_dir;
}

}  // namespace Foundation
