// The Shotwell and darktable readers behind a shared object of their own, loaded when such a library
// is first chosen: they link SQLite, which a run that reads folders or digiKam need not load at start.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "ImageSource/PhotoLibrary.h"

namespace Settings {

/// Each application's usual place, or none when it cannot be told; and its library opened at a path.
struct LibraryReaders {
    std::optional<std::filesystem::path> (*shotwellUsualPath)();
    std::optional<std::filesystem::path> (*darktableUsualPath)();
    ImageSource::LibraryResult<std::unique_ptr<ImageSource::PhotoLibrary>> (*openShotwell)(const std::filesystem::path&);
    ImageSource::LibraryResult<std::unique_ptr<ImageSource::PhotoLibrary>> (*openDarktable)(const std::filesystem::path&);
};

/// The name of the shared object's one exported symbol, a LibraryReaders.
inline constexpr const char* kLibraryReadersEntry = "gleaneryLibraryReaders";

}  // namespace Settings
