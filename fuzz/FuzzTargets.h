// The fuzz targets' bodies: each takes one input, drives one parser of outside input with it and checks
// what that parser promises. The fuzz programs call them from libFuzzer; the regression tests replay
// saved inputs through them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace FuzzTargets {

/// One photo file (bytes after kSidecarMark, when present, are its XMP sidecar) read as a metadata
/// worker reads it, its answers checked and sent through the workers' codec.
int photoFile(const std::uint8_t* data, std::size_t size);
/// A .strings text.
int stringTable(const std::uint8_t* data, std::size_t size);
/// A property list, XML or binary, read and written back.
int propertyList(const std::uint8_t* data, std::size_t size);
/// An interface description loaded with an owner that takes every outlet and action.
int interfaceDescription(const std::uint8_t* data, std::size_t size);
/// A drop on the plug-in's key tables, as the host's table views hand it over: a header (see
/// PasteboardDropTarget.cpp) then the pasteboard's bytes.
int pasteboardDrop(const std::uint8_t* data, std::size_t size);

/// A digiKam library built from rows (see DigikamLibraryTarget.cpp) and read through its source.
int digikamLibrary(const std::uint8_t* data, std::size_t size);
/// A Shotwell library built from rows (see ShotwellLibraryTarget.cpp) and read through Library::openPhotos.
int shotwellLibrary(const std::uint8_t* data, std::size_t size);
/// A darktable library built from rows (see DarktableLibraryTarget.cpp) and read through Library::openPhotos.
int darktableLibrary(const std::uint8_t* data, std::size_t size);

/// Reports a broken promise: the fuzz programs print it and abort; the regression tests fail the case.
void expect(bool holds, const std::string& what);

}  // namespace FuzzTargets
