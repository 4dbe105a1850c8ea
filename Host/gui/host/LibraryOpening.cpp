// Opening the library a user named, through the host's one way of opening libraries.
#include "host/LibraryOpening.h"

#include <cstdlib>
#include <iostream>

#include "Settings/LibraryOpening.h"

namespace GuiHost {

namespace {

using Settings::LibraryApplication;

// The dialog runs on one thread: the chooser on screen is the one that shows a wait.
WaitingShownBy* gWaitingShownBy = nullptr;

LibraryApplication applicationOf(LibraryKind kind) {
    switch (kind) {
        case LibraryKind::Shotwell: return LibraryApplication::Shotwell;
        case LibraryKind::Darktable: return LibraryApplication::Darktable;
        case LibraryKind::Digikam:
        case LibraryKind::DigikamServer: break;
    }
    return LibraryApplication::Digikam;
}

}  // namespace

WaitingShownBy::WaitingShownBy(std::function<void(const std::string&)> show)
    : mShow(std::move(show)), mBefore(gWaitingShownBy) {
    gWaitingShownBy = this;
}

WaitingShownBy::~WaitingShownBy() {
    // Taken out of the chain wherever it is: a chooser may give way to a newer one before that one ends.
    for (WaitingShownBy** link = &gWaitingShownBy; *link != nullptr; link = &(*link)->mBefore) {
        if (*link == this) {
            *link = mBefore;
            return;
        }
    }
}

void WaitingShownBy::tell(const std::string& notice) {
    if (gWaitingShownBy != nullptr)
        gWaitingShownBy->mShow(notice);
    else
        std::cerr << "gleanery-gui: " << notice << '\n';
}

ImageSource::LibraryResult<std::unique_ptr<ImageSource::PhotoLibrary>> openLibrary(const LibraryName& name) {
    Settings::ChosenLibrary chosen{.application = applicationOf(name.kind)};
    if (name.kind == LibraryKind::DigikamServer) {
        chosen.server = name.place;
        if (name.passwordFile) chosen.passwordFile = *name.passwordFile;
    } else {
        if (name.kind == LibraryKind::Digikam && name.place.empty())
            return ImageSource::LibraryError(ImageSource::LibraryError::Kind::CannotOpen, "no digiKam library was named");
        chosen.path = name.place;
    }
    // A collection whose volume is not mounted is no failure of an export.
    return Settings::openLibrary(
        chosen, [](const std::string& message) { std::cerr << "gleanery-gui: warning: " << message << '\n'; },
        &WaitingShownBy::tell);
}

std::optional<std::filesystem::path> usualLibraryPlace(LibraryKind kind) {
    switch (kind) {
        case LibraryKind::Shotwell:
        case LibraryKind::Darktable:
            if (auto usual = Settings::usualLibraryPath(applicationOf(kind))) return usual.value();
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
