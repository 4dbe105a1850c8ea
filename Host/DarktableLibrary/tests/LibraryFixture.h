// The sample darktable library the tests read.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "ExportHost/ExportImageSource.h"
#include "Foundation/Value.h"
#include "LibraryWriter.h"

namespace DarktableTest {

/// What the sample library holds, for the tests to name it.
struct SampleLibrary {
    std::filesystem::path pictures;  ///< the folder the film rolls lie in
    std::int64_t lake = 0, lakeDuplicate = 0, street = 0, harbour = 0;
};

/// Fills a library with these film rolls (folders below pictures) and images, added out of order:
///   2024          lake.jpg (every field), lake.jpg version 1 (its own title, stars and tags),
///                 street.JPG (nothing but its name and darktable's one star on import)
///   2024/Trip     harbour.png (rejected, its 3 stars kept), scan.tif (the stars' former reject value)
///   2024 Trip     d.cr3 (3 stars, People|Family)
///   Empty         no images
///   Ünïcödé       ß.CR2 (5 stars, a Japanese title, Zoë)
/// Tags: Places|France|Paris, Places|Texas|Paris, People|Family, Zoë, Events|Wedding (on no image), and
/// darktable's internal darktable|format|jpg, darktable|changed and Darktable|mode|hdr.
SampleLibrary fillSampleLibrary(LibraryBuilder& library, const std::filesystem::path& pictures);

/// The instant of a UTC date and time.
Foundation::Date utc(int year, int month, int day, int hour, int minute, int second, int microsecond = 0);

/// The file names of a source's photos, in index order.
std::vector<std::string> namesOf(ExportHost::ExportImageSource& source);

}  // namespace DarktableTest
