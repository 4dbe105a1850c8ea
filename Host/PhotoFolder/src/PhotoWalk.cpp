// The walk over the given files and folders, with POSIX directory reads so that links stay unfollowed.
#include "PhotoWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <typeinfo>
#include <unordered_set>
#include <utility>

#include "Foundation/FileManager.h"
#include "ImageFormats.h"
#include "PhotoFile.h"

namespace PhotoFolder {
namespace {

struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId&) const = default;
};

struct FileIdHash {
    std::size_t operator()(const FileId& id) const noexcept {
        return std::hash<std::uint64_t>{}(static_cast<std::uint64_t>(id.inode) * 0x9E3779B97F4A7C15ull ^
                                          static_cast<std::uint64_t>(id.device));
    }
};

FileId idOf(const struct stat& st) { return {st.st_dev, st.st_ino}; }

std::string reason(int error) { return std::strerror(error); }

// Why the process may not read path, or 0 when it may: the system's own reason (a permission, a path
// too long to name), else a file manager standing in for the system's (tests refusing a path even to
// root), whose refusal has no reason but refusal.
int unreadableReason(const std::string& path) {
    if (::access(path.c_str(), R_OK) != 0) return errno;
    const Foundation::FileManager& manager = Foundation::FileManager::defaultManager();
    if (typeid(manager) != typeid(Foundation::FileManager) && !manager.isReadableFileAtPath(path)) return EACCES;
    return 0;
}

std::string joinPath(const std::string& directory, const std::string& name) {
    if (!directory.empty() && directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

std::string stemOf(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// The sidecar of name among the names a folder holds: the darktable/digiKam form before the Lightroom one.
template <class Contains>
std::string sidecarName(const std::string& name, Contains&& contains) {
    const std::string stem = stemOf(name);
    for (const std::string& candidate : {name + ".xmp", name + ".XMP", stem + ".xmp", stem + ".XMP"})
        if (candidate != name && contains(candidate)) return candidate;
    return {};
}

// What a link found in a folder leads to: the file's facts and its file system's, asked of the file
// itself (opened only as a place, never for reading); none when it leads nowhere.
struct LinkTarget {
    struct stat facts;
    std::optional<std::string_view> fileSystem;  // a special one's name
};

std::optional<LinkTarget> linkTarget(int folder, const char* name) {
    const int fd = ::openat(folder, name, O_PATH | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    LinkTarget target{};
    struct statfs where {};
    const bool known = ::fstat(fd, &target.facts) == 0 && ::fstatfs(fd, &where) == 0;
    ::close(fd);
    if (!known) return std::nullopt;
    target.fileSystem = specialFileSystem(static_cast<long>(where.f_type));
    return target;
}

// Why a file that is no folder is passed over without being read: no regular file (a FIFO would
// block or give what a writer meant for another reader, a device anything), or one of a special file
// system; empty for a regular file of an ordinary one.
std::string passedOver(const struct stat& facts, std::optional<std::string_view> fileSystem) {
    if (S_ISFIFO(facts.st_mode)) return "a FIFO, not a regular file";
    if (S_ISSOCK(facts.st_mode)) return "a socket, not a regular file";
    if (S_ISCHR(facts.st_mode) || S_ISBLK(facts.st_mode)) return "a device, not a regular file";
    if (!S_ISREG(facts.st_mode)) return "not a regular file";
    if (fileSystem) return onSpecialFileSystem("a file", *fileSystem);
    return {};
}

class Walker {
public:
    Foundation::Result<WalkResult> run(const std::vector<std::filesystem::path>& paths,
                                       const std::vector<std::filesystem::path>& listed) {
        for (const auto& given : paths) {
            if (auto walked = walkGiven(given, false); !walked) return walked.error();
        }
        // A list is made by a program (find) and may be out of date by the time it is read: a name
        // in it that is gone is no typo, and the other photos still count.
        for (const auto& given : listed) {
            if (auto walked = walkGiven(given, true); !walked) mResult.warnings.push_back(walked.error().message);
        }
        return std::move(mResult);
    }

private:
    struct Entry {
        std::string name;
        enum class Type { File, Folder, Passed } type;
        FileId id;
        std::string why;  // what a passed-over entry is
    };

    static Foundation::Error fail(const std::filesystem::path& given, const std::string& why) {
        return Foundation::failure((given.empty() ? std::string("''") : given.string()) + ": " + why);
    }

    Foundation::Result<void> walkGiven(const std::filesystem::path& given, bool listed) {
        if (given.empty()) return fail(given, reason(ENOENT));
        const std::string path = absolutePath(given);
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            const int failed = errno;
            struct stat link {};
            // Listed, a dangling link is what it is in a folder: a file that cannot be opened.
            if (listed && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return addNamedFile(path, link);
            return fail(given, reason(failed));
        }
        const int unreadable = unreadableReason(path);
        if (S_ISDIR(st.st_mode)) {
            if (unreadable != 0) return fail(given, reason(unreadable));
            if (!mSeenFolders.insert(idOf(st)).second) return {};
            if (auto walked = walkFolder(path); !walked) return fail(given, walked.error().message);
            return {};
        }
        if (!S_ISREG(st.st_mode)) return fail(given, "not a file or folder");
        // Listed, an unreadable file is kept as in a folder, for its reader to warn about.
        if (unreadable != 0 && !listed) return fail(given, reason(unreadable));
        struct statfs where {};
        if (::statfs(path.c_str(), &where) != 0) return fail(given, reason(errno));
        if (const auto special = specialFileSystem(static_cast<long>(where.f_type)))
            return fail(given, onSpecialFileSystem("a file", *special));
        return addNamedFile(path, st);
    }

    // A file given or listed as such, with the sidecar beside it.
    Foundation::Result<void> addNamedFile(const std::string& path, const struct stat& st) {
        if (!mSeenFiles.insert(idOf(st)).second) return {};
        const std::string name = std::filesystem::path(path).filename().string();
        const std::string folder = std::filesystem::path(path).parent_path().string();
        std::string sidecar = sidecarName(name, [&](const std::string& candidate) {
            struct stat sidecarStat {};
            return ::stat(joinPath(folder, candidate).c_str(), &sidecarStat) == 0 && S_ISREG(sidecarStat.st_mode);
        });
        mResult.files.push_back({path, sidecar.empty() ? std::string() : joinPath(folder, sidecar), true});
        return {};
    }

    // One folder's entries, or why it cannot be read at all.
    static Foundation::Result<std::vector<Entry>> readEntries(const std::string& folder) {
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr) return Foundation::failure(reason(errno));
        const int fd = ::dirfd(dir);
        struct stat folderStat {};
        struct statfs where {};
        if (::fstat(fd, &folderStat) != 0 || ::fstatfs(fd, &where) != 0) {
            const int failed = errno;
            ::closedir(dir);
            return Foundation::failure(reason(failed));
        }
        if (const auto special = specialFileSystem(static_cast<long>(where.f_type))) {
            ::closedir(dir);
            return Foundation::failure(onSpecialFileSystem("a folder", *special));
        }
        std::vector<Entry> entries;
        while (const dirent* item = ::readdir(dir)) {
            const char* name = item->d_name;
            if (name[0] == '.') continue;  // ".", ".." and hidden entries
            if (item->d_type == DT_REG) {
                // A plain file lies on its folder's device (only folders are mount points); this
                // saves a stat per photo.
                entries.push_back({name, Entry::Type::File, {folderStat.st_dev, item->d_ino}, {}});
                continue;
            }
            struct stat st {};
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISLNK(st.st_mode)) {
                const auto target = linkTarget(fd, name);
                if (!target) {
                    // A dangling link is a file that cannot be opened; its content decides nothing.
                    entries.push_back({name, Entry::Type::File, idOf(st), {}});
                } else if (!S_ISDIR(target->facts.st_mode)) {  // links to folders stay unfollowed
                    const std::string why = passedOver(target->facts, target->fileSystem);
                    entries.push_back({name, why.empty() ? Entry::Type::File : Entry::Type::Passed,
                                       idOf(target->facts), why});
                }
                continue;
            }
            if (S_ISDIR(st.st_mode))
                entries.push_back({name, Entry::Type::Folder, idOf(st), {}});
            else if (S_ISREG(st.st_mode))
                entries.push_back({name, Entry::Type::File, idOf(st), {}});
            else
                entries.push_back({name, Entry::Type::Passed, idOf(st), passedOver(st, std::nullopt)});
        }
        ::closedir(dir);
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
        return entries;
    }

    Foundation::Result<void> walkFolder(const std::string& folder) {
        auto read = readEntries(folder);
        if (!read) return read.error();
        const std::vector<Entry>& entries = *read;
        std::set<std::string_view> sidecars;
        for (const auto& entry : entries)
            if (entry.type == Entry::Type::File && hasSidecarExtension(entry.name)) sidecars.insert(entry.name);
        for (const auto& entry : entries) {
            const std::string path = joinPath(folder, entry.name);
            if (entry.type == Entry::Type::Passed) {
                mResult.warnings.push_back(path + ": " + entry.why + "; not read");
                continue;
            }
            if (entry.type == Entry::Type::Folder) {
                if (!mSeenFolders.insert(entry.id).second) continue;
                if (const int unreadable = unreadableReason(path); unreadable != 0) {
                    mResult.warnings.push_back(path + ": " + reason(unreadable));
                } else if (auto walked = walkFolder(path); !walked) {
                    mResult.warnings.push_back(path + ": " + walked.error().message);
                }
                continue;
            }
            if (hasSidecarExtension(entry.name)) continue;
            if (!mSeenFiles.insert(entry.id).second) continue;
            std::string sidecar = sidecarName(
                entry.name, [&](const std::string& candidate) { return sidecars.count(candidate) != 0; });
            mResult.files.push_back({path, sidecar.empty() ? std::string() : joinPath(folder, sidecar), false});
        }
        return {};
    }

    WalkResult mResult;
    std::unordered_set<FileId, FileIdHash> mSeenFiles;
    std::unordered_set<FileId, FileIdHash> mSeenFolders;
};

}  // namespace

std::string absolutePath(const std::filesystem::path& path) {
    std::string full = path.string();
    if (!path.is_absolute()) {
        std::error_code ignored;
        full = std::filesystem::current_path(ignored).string() + "/" + full;
    }
    std::string clean;
    std::size_t at = 0;
    while (at <= full.size()) {
        std::size_t next = full.find('/', at);
        if (next == std::string::npos) next = full.size();
        const std::string_view step(full.data() + at, next - at);
        if (!step.empty() && step != ".") {
            clean += '/';
            clean += step;
        }
        at = next + 1;
    }
    return clean.empty() ? std::string("/") : clean;
}

Foundation::Result<WalkResult> walkPhotoPaths(const std::vector<std::filesystem::path>& paths,
                                              const std::vector<std::filesystem::path>& listed) {
    return Walker().run(paths, listed);
}

}  // namespace PhotoFolder
