// One photo of a library, as the source answers for it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ExportHost/ExportImageSource.h"
#include "Foundation/Value.h"

namespace DigikamLibrary {

struct LibraryPhoto {
    std::int64_t id = 0;
    std::string path;
    std::string title;
    std::string comments;
    std::vector<std::string> keywords;
    std::optional<Foundation::Date> created;
    std::optional<Foundation::Date> modified;
    std::int32_t rating = 0;
    double rotation = 0;
    float width = 0;
    float height = 0;
    ExportHost::ImageFormat format = 0;
    /// The file's birth time, asked of the file system the first time it is needed.
    std::optional<Foundation::Date> imported;
    bool importedLookedUp = false;
};

}  // namespace DigikamLibrary
