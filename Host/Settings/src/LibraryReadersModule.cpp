// The entry of the shared object that holds the Shotwell and darktable readers (LibraryReaders.h).
#include "LibraryReaders.h"

#include "DarktableLibrary/Library.h"
#include "ShotwellLibrary/Library.h"

namespace {

using ImageSource::LibraryResult;
using ImageSource::PhotoLibrary;

// Offers the two readers as a table of plain functions, so that a program that loads this object
// needs to look up one symbol only. Each open function passes its reader's result through
// asPhotoLibrary, which keeps errors and moves the library into the common type.
template <class Opened>
LibraryResult<std::unique_ptr<PhotoLibrary>> asPhotoLibrary(Opened opened) {
    if (!opened) return opened.error();
    return std::unique_ptr<PhotoLibrary>(std::move(opened.value()));
}

std::optional<std::filesystem::path> shotwellUsualPath() { return ShotwellLibrary::defaultLibraryPath(); }
std::optional<std::filesystem::path> darktableUsualPath() { return DarktableLibrary::defaultLibraryPath(); }

LibraryResult<std::unique_ptr<PhotoLibrary>> openShotwell(const std::filesystem::path& path) {
    return asPhotoLibrary(ShotwellLibrary::Library::open(path));
}

LibraryResult<std::unique_ptr<PhotoLibrary>> openDarktable(const std::filesystem::path& path) {
    return asPhotoLibrary(DarktableLibrary::Library::open(path));
}

}  // namespace

// The name must stay equal to kLibraryReadersEntry; extern "C" keeps it unmangled and visible to
// the linker despite the const. The initializers follow the member order, and swapping two of the
// same type would still compile.
extern "C" __attribute__((visibility("default"))) const Settings::LibraryReaders gleaneryLibraryReaders{
    shotwellUsualPath, darktableUsualPath, openShotwell, openDarktable};
