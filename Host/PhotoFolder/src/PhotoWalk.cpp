// The walk over the given files and folders, with POSIX directory reads so that links stay unfollowed.
#include "PhotoWalk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <unordered_set>
#include <utility>

#include "Foundation/FileManager.h"
#include "ImageFormats.h"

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
        enum class Type { File, Folder } type;
        FileId id;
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
        const bool readable = Foundation::FileManager::defaultManager().isReadableFileAtPath(path);
        if (S_ISDIR(st.st_mode)) {
            if (!readable) return fail(given, reason(EACCES));
            if (!mSeenFolders.insert(idOf(st)).second) return {};
            if (auto walked = walkFolder(path); !walked) return fail(given, walked.error().message);
            return {};
        }
        if (!S_ISREG(st.st_mode)) return fail(given, "not a file or folder");
        // Listed, an unreadable file is kept as in a folder, for its reader to warn about.
        if (!readable && !listed) return fail(given, reason(EACCES));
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
        if (::fstat(fd, &folderStat) != 0) {
            const int failed = errno;
            ::closedir(dir);
            return Foundation::failure(reason(failed));
        }
        std::vector<Entry> entries;
        while (const dirent* item = ::readdir(dir)) {
            const char* name = item->d_name;
            if (name[0] == '.') continue;  // ".", ".." and hidden entries
            if (item->d_type == DT_REG) {
                // A plain file lies on its folder's device (only folders are mount points); this
                // saves a stat per photo.
                entries.push_back({name, Entry::Type::File, {folderStat.st_dev, item->d_ino}});
                continue;
            }
            struct stat st {};
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (S_ISLNK(st.st_mode)) {
                struct stat target {};
                if (::fstatat(fd, name, &target, 0) != 0) {
                    // A dangling link is a file that cannot be opened; its content decides nothing.
                    entries.push_back({name, Entry::Type::File, idOf(st)});
                } else if (S_ISREG(target.st_mode)) {
                    entries.push_back({name, Entry::Type::File, idOf(target)});
                }
                continue;  // links to folders stay unfollowed
            }
            if (S_ISDIR(st.st_mode))
                entries.push_back({name, Entry::Type::Folder, idOf(st)});
            else if (S_ISREG(st.st_mode))
                entries.push_back({name, Entry::Type::File, idOf(st)});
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
            if (entry.type == Entry::Type::Folder) {
                if (!mSeenFolders.insert(entry.id).second) continue;
                if (!Foundation::FileManager::defaultManager().isReadableFileAtPath(path)) {
                    mResult.warnings.push_back(path + ": " + reason(EACCES));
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
