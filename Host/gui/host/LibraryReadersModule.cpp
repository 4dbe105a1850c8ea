// The shared object of the Shotwell and darktable readers: its one exported symbol is their entry.
#include "DarktableLibrary/Library.h"
#include "ShotwellLibrary/Library.h"
#include "ShotwellLibrary/LibraryLocation.h"
#include "host/LibraryReaders.h"

namespace {

using ImageSource::LibraryResult;
using ImageSource::PhotoLibrary;

// Results for a concrete library and for PhotoLibrary are unrelated types, so the pointer is moved
// out and wrapped again; an error passes through unchanged.
template <class Library>
LibraryResult<std::unique_ptr<PhotoLibrary>> opened(LibraryResult<std::unique_ptr<Library>> library) {
    if (!library) return library.error();
    return std::unique_ptr<PhotoLibrary>(std::move(library).value());
}

LibraryResult<std::unique_ptr<PhotoLibrary>> openShotwell(const std::filesystem::path& path) {
    return opened(ShotwellLibrary::Library::open(path));
}

LibraryResult<std::unique_ptr<PhotoLibrary>> openDarktable(const std::filesystem::path& path) {
    return opened(DarktableLibrary::Library::open(path));
}

std::optional<std::filesystem::path> shotwellPlace() { return ShotwellLibrary::defaultLibraryPath(); }

}  // namespace

// C linkage keeps the symbol's name unmangled, so it must stay equal to kLibraryReadersEntry. The
// values are matched to the fields of LibraryReaders by position: two swapped openers would still
// compile.
extern "C" __attribute__((visibility("default"))) const GuiHost::LibraryReaders gleaneryGuiLibraryReaders{
    openShotwell, openDarktable, shotwellPlace, DarktableLibrary::defaultLibraryPath};
