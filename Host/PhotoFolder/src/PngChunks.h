// Where a large PNG's metadata can be, found without walking its image data.
#pragma once

#include <optional>

#include "PhotoFile.h"

namespace PhotoFolder {

/// The file with its run of image-data (IDAT) chunks shown as one empty IDAT chunk, so that a
/// parser walking the chunks to IEND reads only the file's start and end. The chunks ahead of the
/// run are walked from the start; those after it are told from the end, backwards from IEND, and
/// the last IDAT's header is read to confirm where the run ends. None when that cannot be told for
/// certain (no IEND at the very end, ambiguous or damaged chunks):
/// the parser then walks the whole file.
std::optional<FileView> pngWithoutImageData(const OpenedFile& file);

}  // namespace PhotoFolder
