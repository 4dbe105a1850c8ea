// The chosen library opened through its application's room; the usual places looked up here, so that
// a missing one is told as such rather than as a missing file.
#include "Settings/LibraryOpening.h"

#include "DarktableLibrary/Library.h"
#include "DigikamLibrary/Library.h"
#include "ShotwellLibrary/Library.h"

namespace Settings {

namespace {

using ImageSource::LibraryError;
using ImageSource::LibraryResult;
using ImageSource::PhotoLibrary;

// Opens the library a user chose and hands it back as a PhotoLibrary, or returns the first error
// met on the way. openLibrary branches on the application: digiKam gets a location made from a
// server descriptor or a database file, the other two a path, looked up at the usual place when
// the choice asks for that. Each result then passes through asPhotoLibrary, which hides the
// reader's own type. The waiting callback reaches all three readers, warn only digiKam's.
constexpr const char* kNoDigikamUsualPlace = "digiKam has no usual place: name its digikam4.db";

// A template because each reader's open has a result type of its own. An error passes through as
// it is; on success ownership moves into the pointer to the common base.
template <class Opened>
LibraryResult<std::unique_ptr<PhotoLibrary>> asPhotoLibrary(Opened opened) {
    if (!opened) return opened.error();
    return std::unique_ptr<PhotoLibrary>(std::move(opened.value()));
}

// A server takes precedence: once one is given, the path is not looked at. The descriptor is
// parsed before the password is added, so a malformed one is reported before passwordFile is used.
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
    // With an error code exists does not throw, and a place that cannot be examined counts as
    // having no library.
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
    // Reached only by a value outside the enumerators, for which the function must still return
    // something.
    return "digiKam";
}

LibraryResult<std::filesystem::path> usualLibraryPath(LibraryApplication application) {
    if (application == LibraryApplication::Digikam)
        return LibraryError{LibraryError::Kind::CannotOpen, kNoDigikamUsualPlace};
    // Only Shotwell and darktable get this far. Of these, darktable's lookup may come back empty,
    // which becomes an error here.
    const std::string name(applicationName(application));
    if (application == LibraryApplication::Shotwell) return ShotwellLibrary::defaultLibraryPath();
    if (auto usual = DarktableLibrary::defaultLibraryPath()) return *usual;
    return LibraryError{LibraryError::Kind::CannotOpen,
                        name + "'s usual place is unknown: neither XDG_CONFIG_HOME nor HOME is set"};
}

LibraryResult<std::unique_ptr<PhotoLibrary>> openLibrary(const ChosenLibrary& chosen,
                                                         std::function<void(const std::string&)> warn,
                                                         std::function<void(const std::string&)> waiting) {
    if (chosen.application == LibraryApplication::Digikam) {
        const auto location = digikamLocation(chosen);
        if (!location) return location.error();
        DigikamLibrary::LibraryOptions options;
        options.warn = std::move(warn);
        options.waiting = std::move(waiting);
        return asPhotoLibrary(DigikamLibrary::Library::open(location.value(), std::move(options)));
    }
    std::filesystem::path path = chosen.path;
    // Only the usual place is checked for existence beforehand; a path the user named goes to the
    // reader unchecked, which reports its own error.
    if (chosen.atUsualPlace()) {
        auto usual = usualLibraryFile(chosen.application);
        if (!usual) return usual.error();
        path = std::move(usual.value());
    }
    if (chosen.application == LibraryApplication::Shotwell) {
        ShotwellLibrary::LibraryOptions options;
        options.waiting = std::move(waiting);
        return asPhotoLibrary(ShotwellLibrary::Library::open(path, std::move(options)));
    }
    DarktableLibrary::LibraryOptions options;
    options.waiting = std::move(waiting);
    return asPhotoLibrary(DarktableLibrary::Library::open(path, std::move(options)));
}

}  // namespace Settings
