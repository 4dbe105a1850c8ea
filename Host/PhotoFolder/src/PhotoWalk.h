// The walk over the given files and folders: which files may be photos, in which order, with their sidecars.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Foundation/Result.h"

namespace PhotoFolder {

/// A file that the walk found; whether it is a photo is for its content to say.
struct WalkedFile {
    std::string path;     ///< absolute, byte for byte as the file system spells it
    std::string sidecar;  ///< the XMP sidecar beside it ("name.ext.xmp", else "name.xmp"), or empty
    bool named = false;   ///< given as such rather than found in a folder
};

struct WalkResult {
    std::vector<WalkedFile> files;
    /// "<path>: <reason>" for each folder below the given paths that could not be read, and
    /// "<path>: <what it is>; not read" for each other entry passed over for what it is.
    std::vector<std::string> warnings;
};

/// Walks paths in the order given, then listed: folders recursively, entries in byte order of their
/// names, hidden entries below the given paths skipped, symbolic links to folders not followed, each
/// file once (by device and inode), ".xmp" files left out. Only regular files of ordinary file systems
/// are taken: a FIFO, a socket, a device, a file or folder of a special file system (procfs, sysfs…:
/// specialFileSystem), or a link to one, is passed over with a warning. A path of paths that is missing
/// or unreadable, that is neither a file nor a folder, or that lies on a special file system, fails the
/// walk with "<path>: <reason>"; one of listed (read from a list, not typed) is taken as a folder's
/// entry would be: a dangling link or an unreadable file stays a file for its reader to warn about,
/// anything else amiss is a warning.
Foundation::Result<WalkResult> walkPhotoPaths(const std::vector<std::filesystem::path>& paths,
                                              const std::vector<std::filesystem::path>& listed = {});

/// The absolute form of path: the current directory before a relative one, "." and empty steps
/// dropped, ".." kept (a symbolic link may stand before it).
std::string absolutePath(const std::filesystem::path& path);

}  // namespace PhotoFolder
