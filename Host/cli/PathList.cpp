// Reading a list of paths from a file or standard input as it arrives, each entry checked, within bounds:
// the export needs every path first, and a list may never end (/dev/zero, a pipe).
#include "PathList.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Foundation/Result.h"

namespace Cli {
namespace {

using Foundation::failure;
using Checked = Foundation::Result<void>;

// The most a path given to the system may be, without its NUL.
constexpr std::size_t kMaxEntryBytes = PATH_MAX - 1;

// Splits bytes into entries as they come, checking each; partial holds an entry until its end arrives.
class EntrySplitter {
public:
    explicit EntrySplitter(bool nulSeparated) : mEnd(nulSeparated ? '\0' : '\n'), mNulSeparated(nulSeparated) {}

    Checked add(std::string_view bytes) {
        while (!bytes.empty()) {
            const std::size_t at = bytes.find(mEnd);
            const std::string_view piece = bytes.substr(0, at);
            // The system would read the path only up to the NUL, and the export would show the rest.
            if (!mNulSeparated && piece.find('\0') != std::string_view::npos)
                return failure(entryName() +
                               " holds a NUL byte (NUL-terminated paths, as find -print0 writes them, need -0)");
            // A line's carriage return is the one byte beyond the longest path it may hold.
            if (mPartial.size() + piece.size() > kMaxEntryBytes + (mNulSeparated ? 0 : 1)) return tooLong();
            mPartial.append(piece);
            if (at == std::string_view::npos) break;
            bytes.remove_prefix(at + 1);
            if (const Checked ended = endEntry(); !ended) return ended;
        }
        return {};
    }

    /// The last entry may lack its end.
    Checked finish() { return mPartial.empty() ? Checked() : endEntry(); }

    std::vector<std::string> take() { return std::move(mPaths); }

private:
    Checked endEntry() {
        std::string_view entry = mPartial;
        // A list written on Windows keeps its carriage returns; no path ends in one on purpose.
        if (!mNulSeparated && entry.ends_with('\r')) entry.remove_suffix(1);
        if (entry.size() > kMaxEntryBytes) return tooLong();
        if (!entry.empty()) mPaths.emplace_back(entry);
        mPartial.clear();
        // Empty entries count too, so that an endless run of them ends.
        if (++mEntries > kMaxListedEntries)
            return failure("more than " + std::to_string(kMaxListedEntries) + (mNulSeparated ? " entries" : " lines") +
                           ", the most one export takes");
        return {};
    }

    Checked tooLong() const {
        return failure(entryName() + " is longer than any path (" + std::to_string(kMaxEntryBytes) + " bytes)");
    }
    std::string entryName() const { return (mNulSeparated ? "entry " : "line ") + std::to_string(mEntries + 1); }

    const char mEnd;
    const bool mNulSeparated;
    std::string mPartial;
    std::size_t mEntries = 0;
    std::vector<std::string> mPaths;
};

}  // namespace

Foundation::Result<std::vector<std::string>> readPathList(const std::string& listPath, bool nulSeparated) {
    const bool standardInput = listPath == "-";
    const int fd = standardInput ? STDIN_FILENO : ::open(listPath.c_str(), O_RDONLY | O_CLOEXEC);
    const std::string shown = standardInput ? "standard input" : listPath;
    if (fd < 0) return Foundation::failure(shown + ": " + std::strerror(errno));
    EntrySplitter splitter(nulSeparated);
    char buffer[65536];
    std::size_t total = 0;
    Checked checked;
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) checked = failure(std::strerror(errno));
        if (got <= 0) break;
        total += static_cast<std::size_t>(got);
        if (total > kMaxListBytes) {
            checked = failure("longer than " + std::to_string(kMaxListBytes >> 20) + " MiB, the most one export takes");
            break;
        }
        checked = splitter.add(std::string_view(buffer, static_cast<std::size_t>(got)));
        if (!checked) break;
    }
    if (checked) checked = splitter.finish();
    if (!standardInput) ::close(fd);
    if (!checked) return Foundation::failure(shown + ": " + checked.error().message);
    return splitter.take();
}

}  // namespace Cli
