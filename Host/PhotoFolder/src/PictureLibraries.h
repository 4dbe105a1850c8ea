// libheif, LibRaw and libjxl behind a shared object of their own, loaded the first time a photo needs
// one: the codec libraries they bring (x265, libde265, dav1d, aom, libjpeg, lcms2, OpenMP, brotli,
// highway) then cost nothing to a process that reads no such photo, whether the program or a worker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "Foundation/Result.h"

namespace PhotoFolder {

/// Reads of a file that is not held whole, at any offset, as libheif makes them.
class FileReads {
public:
    virtual ~FileReads() = default;
    virtual std::uint64_t size() const = 0;
    /// Exactly length bytes at offset into into; false when they cannot be read.
    virtual bool read(std::uint64_t offset, std::uint8_t* into, std::size_t length) = 0;
};

/// The primary item of a HEIF file as libheif reports it.
struct HeifItem {
    int storedWidth = 0, storedHeight = 0;  ///< its ispe property (before irot and imir); 0 without one
    int shownWidth = 0, shownHeight = 0;    ///< its size after irot and imir
};

/// What LibRaw's open step, which parses the maker's metadata and stops there, says of a raw file.
struct RawFacts {
    int width = 0, height = 0;    ///< the visible image area, as the maker's own software crops the sensor
    int flip = 0;                 ///< LibRaw's code of the turn
    std::int64_t timestamp = 0;   ///< the capture time as LibRaw reads it; 0 when it has none
};

/// What libjxl's basic info, read from a JPEG XL file's codestream header, says of its picture.
struct JxlFacts {
    std::uint32_t width = 0, height = 0;  ///< the stored size, before the orientation applies
    std::uint32_t orientation = 1;        ///< Exif's numbering
};

/// The shared object's readers. Each fails ("libheif: …", "LibRaw: …") when its library cannot read the file.
struct PictureLibraries {
    /// The primary item of a HEIF file: from whole (its length bytes) when the file is held whole, else
    /// through reads.
    Foundation::Result<HeifItem> (*heifPrimaryItem)(const std::uint8_t* whole, std::size_t length, FileReads& reads);
    /// A raw file: from whole (its length bytes) when the file is held whole, else opened at path.
    Foundation::Result<RawFacts> (*rawFacts)(const std::string& path, const std::uint8_t* whole, std::size_t length);
    /// A JPEG XL file, a bare codestream or a container: from held (its first heldLength bytes), and
    /// through reads past them as far as the codestream header asks.
    Foundation::Result<JxlFacts> (*jxlBasicInfo)(const std::uint8_t* held, std::size_t heldLength, FileReads& reads);
};

/// The name of the shared object's one exported symbol, a PictureLibraries.
inline constexpr const char* kPictureLibrariesEntry = "gleaneryPictureLibraries";

/// The readers, their shared object loaded from beside the platform libraries on the first call in this
/// process and kept; fails ("cannot load <path>: <why>") when it cannot be loaded.
Foundation::Result<const PictureLibraries*> pictureLibraries();

}  // namespace PhotoFolder
