// Texts from photo metadata made valid UTF-8, whatever charset the writer used.
#pragma once

#include <string>
#include <string_view>

namespace PhotoFolder {

/// Whether bytes are well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

/// bytes unchanged when they are valid UTF-8, else read as ISO 8859-1: what writers that do not
/// say their charset (Exif ASCII, unmarked IPTC) mostly mean.
std::string utf8OrLatin1(std::string_view bytes);

/// bytes that claim to be UTF-8, with each ill-formed sequence replaced by U+FFFD.
std::string repairedUtf8(std::string_view bytes);

}  // namespace PhotoFolder
