// Errors of a digiKam library, and the result of an operation that can fail with one.
#pragma once

#include "ImageSource/LibraryError.h"

namespace DigikamLibrary {

/// Why a library could not be opened or read, as every library of the host says it.
using LibraryError = ImageSource::LibraryError;

/// A value or the LibraryError that kept it from being made.
template <class T>
using Result = ImageSource::LibraryResult<T>;

}  // namespace DigikamLibrary
