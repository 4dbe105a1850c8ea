// The picture of a JPEG XL file as libjxl knows it: the codestream header's size and orientation.
#pragma once

#include <cstdint>

#include "Foundation/Result.h"
#include "PhotoFile.h"

namespace PhotoFolder {

struct JxlPicture {
    int width = 0;   ///< the stored size, before the orientation applies
    int height = 0;
    std::int32_t rotation = 0;  ///< clockwise degrees that the codestream's orientation asks for
};

/// The opened JPEG XL file's picture (a bare codestream or a container), read from the file's start
/// up to the codestream header and no further, or why libjxl cannot read it ("libjxl: <reason>").
Foundation::Result<JxlPicture> readJxlPicture(const OpenedFile& file);

}  // namespace PhotoFolder
