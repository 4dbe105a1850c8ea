// The usual place of a Shotwell library, as GLib answers Shotwell's question for its data folder.
#include "ShotwellLibrary/LibraryLocation.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace ShotwellLibrary {
namespace {

std::filesystem::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir)
        return found->pw_dir;
    return "/";
}

}  // namespace

std::filesystem::path defaultLibraryPath() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const std::filesystem::path data = dataHome && *dataHome ? std::filesystem::path(dataHome)
                                                             : homeFolder() / ".local/share";
    return data / "shotwell/data/photo.db";
}

std::filesystem::path libraryFile(const std::filesystem::path& path) {
    std::error_code failed;
    if (!std::filesystem::is_directory(path, failed)) return path;
    const auto inProfile = path / "data/photo.db";
    return std::filesystem::exists(inProfile, failed) ? inProfile : path / "photo.db";
}

}  // namespace ShotwellLibrary
