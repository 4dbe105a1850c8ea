// Which photos of a digiKam library an export holds.
#pragma once

#include "ImageSource/PhotoLibrary.h"

namespace DigikamLibrary {

/// An album by its path under its collection's label as digiKam shows it ("Pictures/2024/Holiday";
/// "Pictures" is the collection's top folder), or by its path inside the one collection that holds it
/// ("2024/Holiday"). Collections that share a label are one name: the path names that album in each.
using AlbumChoice = ImageSource::AlbumChoice;

/// Which photos an export holds; tags by path or by a last name that one tag alone has.
using Selection = ImageSource::LibrarySelection;

}  // namespace DigikamLibrary
