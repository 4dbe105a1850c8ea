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

/// An Exif UserComment's bytes (its 8-byte character-set code, then the text) as UTF-8: ASCII and
/// undefined codes as utf8OrLatin1, Unicode as UTF-16 of either byte order, JIS as JIS X 0208;
/// without a known code the whole as 8-bit text. The text ends at its first NUL; trailing blanks go.
std::string decodeUserComment(std::string_view bytes);

/// text without the blanks and NULs that cameras pad fixed-size fields with, at its end.
std::string_view withoutPadding(std::string_view text);

}  // namespace PhotoFolder
