// The Shotwell and darktable readers as gleanery-gui reaches them: in a shared object loaded when one of
// their libraries is first asked for, so that SQLite, which they read with, stays out of the program's
// start (digiKam's reader loads its database clients the same way).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "ImageSource/PhotoLibrary.h"

namespace GuiHost {

/// The entry of the shared object.
struct LibraryReaders {
    using Open = ImageSource::LibraryResult<std::unique_ptr<ImageSource::PhotoLibrary>> (*)(
        const std::filesystem::path& path);
    using Place = std::optional<std::filesystem::path> (*)();
    /// Open the library at path (a file or a folder, as each reader takes it), read-only.
    Open shotwell;
    Open darktable;
    /// Where each application keeps its user's library; none when that cannot be told.
    Place shotwellPlace;
    Place darktablePlace;
};

inline constexpr const char* kLibraryReadersEntry = "gleaneryGuiLibraryReaders";

}  // namespace GuiHost
