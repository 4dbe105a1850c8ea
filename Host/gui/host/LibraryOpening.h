// Which photo library the user named, and opening it: the one place gleanery-gui turns a name into a
// library, whether the command line or the dialog's source choice names it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ImageSource/PhotoLibrary.h"

namespace GuiHost {

/// The applications whose libraries the dialog reads.
enum class LibraryKind { Digikam, DigikamServer, Shotwell, Darktable };

/// A library as a user names it.
struct LibraryName {
    LibraryKind kind = LibraryKind::Digikam;
    /// The file (or folder) of the library, or a server descriptor; empty: the application's usual place
    /// (Shotwell and darktable; digiKam keeps none of its own).
    std::string place;
    /// A server's password: the file's first line; else the environment's password.
    std::optional<std::string> passwordFile;
};

/// Opens the library named, read-only, through Settings::openLibrary; its warnings (a collection not
/// mounted) go to standard error, a wait for its application's lock to the WaitingShownBy that lives
/// then, else standard error. Errors are the library's own, naming it.
ImageSource::LibraryResult<std::unique_ptr<ImageSource::PhotoLibrary>> openLibrary(const LibraryName& name);

/// Where the application keeps its user's library (for digiKam, whose library lies where the user put
/// it, the pictures folder); none when it cannot be told.
std::optional<std::filesystem::path> usualLibraryPlace(LibraryKind kind);

/// While it lives, the waits of every library openLibrary opened are told to show rather than to standard
/// error: the library chooser on screen holds one. The latest made that lives wins.
class WaitingShownBy {
public:
    explicit WaitingShownBy(std::function<void(const std::string&)> show);
    ~WaitingShownBy();
    WaitingShownBy(const WaitingShownBy&) = delete;
    WaitingShownBy& operator=(const WaitingShownBy&) = delete;

    /// Tells notice to the latest one living, else to standard error.
    static void tell(const std::string& notice);

private:
    std::function<void(const std::string&)> mShow;
    WaitingShownBy* mBefore;
};

}  // namespace GuiHost
