// The chosen library opened through its application's room (Shotwell's and darktable's in the shared
// object of LibraryReaders.h); the usual places looked up here, so that a missing one is told as such
// rather than as a missing file.
#include "Settings/LibraryOpening.h"

#include "DigikamLibrary/Library.h"
#include "Foundation/SharedObject.h"
#include "LibraryReaders.h"

namespace Settings {

namespace {

using ImageSource::LibraryError;
using ImageSource::LibraryResult;
using ImageSource::PhotoLibrary;

constexpr const char* kNoDigikamUsualPlace = "digiKam has no usual place: name its digikam4.db";

// The readers, loaded on the first call; an error naming what was being done when they cannot be.
LibraryResult<const LibraryReaders*> readers(const std::string& where) {
    static const Foundation::Result<void*> entry =
        Foundation::sharedObjectEntry(GLEANERY_LIBRARY_READERS, kLibraryReadersEntry);
    if (!entry) return LibraryError{LibraryError::Kind::CannotOpen, where + ": " + entry.error().message};
    return static_cast<const LibraryReaders*>(*entry);
}

LibraryResult<DigikamLibrary::LibraryLocation> digikamLocation(const ChosenLibrary& chosen) {
    if (!chosen.server) {
        if (chosen.path.empty()) return LibraryError{LibraryError::Kind::CannotOpen, kNoDigikamUsualPlace};
        return DigikamLibrary::LibraryLocation(DigikamLibrary::SqliteLocation{chosen.path});
    }
    auto server = DigikamLibrary::parseServerDescriptor(*chosen.server);
    if (!server) return server.error();
    auto withPassword = DigikamLibrary::withPassword(std::move(server.value()), chosen.passwordFile);
    if (!withPassword) return withPassword.error();
    return DigikamLibrary::LibraryLocation(std::move(withPassword.value()));
}

// The library file at the usual place, or why there is none.
LibraryResult<std::filesystem::path> usualLibraryFile(LibraryApplication application) {
    auto usual = usualLibraryPath(application);
    if (!usual) return usual.error();
    std::error_code failed;
    if (std::filesystem::exists(usual.value(), failed)) return usual;
    return LibraryError{LibraryError::Kind::CannotOpen, "no " + std::string(applicationName(application)) +
                                                            " library at its usual place, " + usual.value().string()};
}

}  // namespace

std::string_view applicationName(LibraryApplication application) {
    switch (application) {
        case LibraryApplication::Digikam: return "digiKam";
        case LibraryApplication::Shotwell: return "Shotwell";
        case LibraryApplication::Darktable: return "darktable";
    }
    return "digiKam";
}

LibraryResult<std::filesystem::path> usualLibraryPath(LibraryApplication application) {
    if (application == LibraryApplication::Digikam)
        return LibraryError{LibraryError::Kind::CannotOpen, kNoDigikamUsualPlace};
    const std::string name(applicationName(application));
    const auto loaded = readers(name + "'s usual place");
    if (!loaded) return loaded.error();
    const bool shotwell = application == LibraryApplication::Shotwell;
    if (auto usual = (shotwell ? loaded.value()->shotwellUsualPath : loaded.value()->darktableUsualPath)())
        return *usual;
    return LibraryError{LibraryError::Kind::CannotOpen,
                        name + "'s usual place is unknown: neither XDG_CONFIG_HOME nor HOME is set"};
}

LibraryResult<std::unique_ptr<PhotoLibrary>> openLibrary(const ChosenLibrary& chosen,
                                                         std::function<void(const std::string&)> warn) {
    if (chosen.application == LibraryApplication::Digikam) {
        const auto location = digikamLocation(chosen);
        if (!location) return location.error();
        DigikamLibrary::LibraryOptions options;
        options.warn = std::move(warn);
        auto library = DigikamLibrary::Library::open(location.value(), std::move(options));
        if (!library) return library.error();
        return std::unique_ptr<PhotoLibrary>(std::move(library.value()));
    }
    std::filesystem::path path = chosen.path;
    if (chosen.atUsualPlace()) {
        auto usual = usualLibraryFile(chosen.application);
        if (!usual) return usual.error();
        path = std::move(usual.value());
    }
    const auto loaded = readers(path.string());
    if (!loaded) return loaded.error();
    if (chosen.application == LibraryApplication::Shotwell) return loaded.value()->openShotwell(path);
    return loaded.value()->openDarktable(path);
}

}  // namespace Settings
