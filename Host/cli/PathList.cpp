// Reading a list of paths from a file or standard input, all at once: the export needs every path first.
#include "PathList.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Cli {

std::vector<std::string> splitPathList(std::string_view bytes, bool nulSeparated) {
    const char end = nulSeparated ? '\0' : '\n';
    std::vector<std::string> paths;
    while (!bytes.empty()) {
        const std::size_t at = bytes.find(end);
        std::string_view entry = bytes.substr(0, at);
        bytes.remove_prefix(at == std::string_view::npos ? bytes.size() : at + 1);
        // A list written on Windows keeps its carriage returns; no path ends in one on purpose.
        if (!nulSeparated && entry.ends_with('\r')) entry.remove_suffix(1);
        if (!entry.empty()) paths.emplace_back(entry);
    }
    return paths;
}

Foundation::Result<std::vector<std::string>> readPathList(const std::string& listPath, bool nulSeparated) {
    const bool standardInput = listPath == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(listPath.c_str(), O_RDONLY | O_CLOEXEC);
    const std::string shown = standardInput ? "standard input" : listPath;
    if (fd < 0) return Foundation::failure(shown + ": " + std::strerror(errno));
    std::string bytes;
    char buffer[65536];
    int failure = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) failure = errno;
        if (got <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    if (!standardInput) ::close(fd);
    if (failure != 0) return Foundation::failure(shown + ": " + std::strerror(failure));
    return splitPathList(bytes, nulSeparated);
}

}  // namespace Cli
