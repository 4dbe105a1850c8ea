// Which photos of a digiKam library an export holds.
#pragma once

#include "ImageSource/PhotoLibrary.h"

namespace DigikamLibrary {

/// An album by its path inside its collection as digiKam shows it ("2024/Holiday"; "" is a collection's
/// top folder). In a library of several collections the path names the album of that path in each of them.
using AlbumChoice = ImageSource::AlbumChoice;

/// Which photos an export holds; tags by path or by name ("Family": every tag of that name).
using Selection = ImageSource::LibrarySelection;

}  // namespace DigikamLibrary
