// Where a Shotwell library is: the photo.db that Shotwell keeps for its user, or one named by a path.
#pragma once

#include <filesystem>

namespace ShotwellLibrary {

/// Where Shotwell keeps the library of the user running this process, as Shotwell finds it through
/// GLib: $XDG_DATA_HOME/shotwell/data/photo.db when XDG_DATA_HOME is set and not empty, else
/// ~/.local/share/shotwell/data/photo.db, home being $HOME or else the user's password entry.
std::filesystem::path defaultLibraryPath();

/// The database file that path names: a folder stands for data/photo.db in it (a profile folder, as
/// `shotwell -d` takes) when there is one, else for its own photo.db; anything else is the file itself.
std::filesystem::path libraryFile(const std::filesystem::path& path);

}  // namespace ShotwellLibrary
