// Opening the library a user named, with each application's reader.
#include "host/LibraryOpening.h"

#include <cstdlib>
#include <iostream>

#include "DigikamLibrary/Library.h"
#include "Foundation/SharedObject.h"
#include "host/LibraryReaders.h"

namespace GuiHost {

namespace {

using ImageSource::LibraryError;
using ImageSource::LibraryResult;
using ImageSource::PhotoLibrary;

const Foundation::Result<void*>& libraryReaders() {
    static const Foundation::Result<void*> entry =
        Foundation::sharedObjectEntry(GLEANERY_GUI_LIBRARY_READERS, kLibraryReadersEntry);
    return entry;
}

const LibraryReaders* readers() {
    return libraryReaders() ? static_cast<const LibraryReaders*>(*libraryReaders()) : nullptr;
}

template <class Library>
LibraryResult<std::unique_ptr<PhotoLibrary>> opened(LibraryResult<std::unique_ptr<Library>> library) {
    if (!library) return library.error();
    return std::unique_ptr<PhotoLibrary>(std::move(library).value());
}

LibraryResult<std::unique_ptr<PhotoLibrary>> openDigikam(const LibraryName& name) {
    DigikamLibrary::LibraryOptions options;
    // A collection whose volume is not mounted is no failure of an export.
    options.warn = [](const std::string& message) { std::cerr << "gleanery-gui: warning: " << message << '\n'; };
    if (name.kind == LibraryKind::Digikam) {
        if (name.place.empty()) return LibraryError(LibraryError::Kind::CannotOpen, "no digiKam library was named");
        return opened(DigikamLibrary::Library::open(DigikamLibrary::SqliteLocation{name.place}, std::move(options)));
    }
    auto server = DigikamLibrary::parseServerDescriptor(name.place);
    if (!server) return server.error();
    std::optional<std::filesystem::path> passwordIn;
    if (name.passwordFile) passwordIn = *name.passwordFile;
    auto withPassword = DigikamLibrary::withPassword(std::move(server).value(), passwordIn);
    if (!withPassword) return withPassword.error();
    return opened(DigikamLibrary::Library::open(std::move(withPassword).value(), std::move(options)));
}

}  // namespace

LibraryResult<std::unique_ptr<PhotoLibrary>> openLibrary(const LibraryName& name) {
    switch (name.kind) {
        case LibraryKind::Digikam:
        case LibraryKind::DigikamServer:
            return openDigikam(name);
        case LibraryKind::Shotwell:
        case LibraryKind::Darktable: {
            const LibraryReaders* reader = readers();
            if (reader == nullptr) return LibraryError(LibraryError::Kind::CannotOpen, libraryReaders().error().message);
            const auto path = name.place.empty() ? usualLibraryPlace(name.kind)
                                                 : std::optional<std::filesystem::path>(name.place);
            if (!path)
                return LibraryError(LibraryError::Kind::CannotOpen,
                                    "darktable's usual library cannot be found: neither XDG_CONFIG_HOME nor HOME is set");
            return (name.kind == LibraryKind::Shotwell ? reader->shotwell : reader->darktable)(*path);
        }
    }
    return LibraryError(LibraryError::Kind::CannotOpen, "no such kind of library");
}

std::optional<std::filesystem::path> usualLibraryPlace(LibraryKind kind) {
    switch (kind) {
        case LibraryKind::Shotwell:
            if (const LibraryReaders* reader = readers()) return reader->shotwellPlace();
            return std::nullopt;
        case LibraryKind::Darktable:
            if (const LibraryReaders* reader = readers()) return reader->darktablePlace();
            return std::nullopt;
        case LibraryKind::Digikam:
            if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / "Pictures";
            return std::nullopt;
        case LibraryKind::DigikamServer:
            break;
    }
    return std::nullopt;
}

}  // namespace GuiHost
