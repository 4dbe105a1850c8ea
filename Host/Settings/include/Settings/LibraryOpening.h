// LibraryOpening: the photo library a user chose in either front end (digiKam's file or server,
// Shotwell's or darktable's file or usual place), opened as a PhotoLibrary.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ImageSource/PhotoLibrary.h"

namespace Settings {

/// The applications whose libraries the host reads.
enum class LibraryApplication { Digikam, Shotwell, Darktable };

/// A library as the user names it.
struct ChosenLibrary {
    LibraryApplication application = LibraryApplication::Digikam;
    /// The library's file or a folder holding it (digikam4.db, photo.db or a Shotwell profile folder,
    /// library.db). Empty: the application's usual place (usualLibraryPath); digiKam has none.
    std::filesystem::path path = {};
    /// digiKam only: a library on a MariaDB/MySQL server, by its descriptor
    /// ("mysql://USER@HOST[:PORT]/DATABASE"); when set, path is not used.
    std::optional<std::string> server = std::nullopt;
    /// With server: the file whose first line is the password; none: $GLEANERY_DIGIKAM_PASSWORD, else none.
    std::optional<std::filesystem::path> passwordFile = std::nullopt;

    bool atUsualPlace() const { return !server && path.empty(); }
};

/// "digiKam", "Shotwell", "darktable": how messages name the application.
std::string_view applicationName(LibraryApplication application);

/// Where the application keeps its user's library when not told otherwise: Shotwell's
/// ~/.local/share/shotwell/data/photo.db, darktable's ~/.config/darktable/library.db (each after its
/// XDG variable). Error CannotOpen for digiKam, whose database folder is a setting of its own, and for
/// darktable when neither XDG_CONFIG_HOME nor HOME says where.
ImageSource::LibraryResult<std::filesystem::path> usualLibraryPath(LibraryApplication application);

/// Opens chosen read-only and checks that it is a library of its application. Warnings (a digiKam
/// collection not mounted) go to warn, one line each; empty: Foundation::Log. Errors: those of the
/// application's Library::open (a bad descriptor or password file, a missing file, not such a library,
/// a schema too old or too new), and CannotOpen naming where it looked when the usual place holds no
/// library ("no Shotwell library at its usual place, /home/me/.local/share/shotwell/data/photo.db").
/// While a read waits for the application to finish a write, waiting is told so, one line; may be empty.
ImageSource::LibraryResult<std::unique_ptr<ImageSource::PhotoLibrary>> openLibrary(
    const ChosenLibrary& chosen, std::function<void(const std::string&)> warn = {},
    std::function<void(const std::string&)> waiting = {});

}  // namespace Settings
