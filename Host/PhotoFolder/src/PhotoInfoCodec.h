// A compact binary form of PhotoInfo, for worker processes to send their results through a pipe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "PhotoMetadata.h"

namespace PhotoFolder {

/// Appends info's binary form to out; decodePhotoInfo reads it back unchanged, float bits and all.
void encodePhotoInfo(const PhotoInfo& info, std::string& out);

/// The PhotoInfo that bytes hold in full, or none when they are cut short or malformed.
std::optional<PhotoInfo> decodePhotoInfo(std::string_view bytes);

}  // namespace PhotoFolder
