// Conversion of UTF-8 texts to the bytes of a text encoding, in the numbering of string-encoding codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "Foundation/ByteBuffer.h"

namespace Foundation {

using StringEncoding = std::uint32_t;
inline constexpr StringEncoding kASCIIStringEncoding = 1;
inline constexpr StringEncoding kUTF8StringEncoding = 4;
inline constexpr StringEncoding kISOLatin1StringEncoding = 5;

/// Whether texts can be converted to this encoding (UTF-8, ASCII, ISO Latin 1).
bool isSupportedEncoding(StringEncoding encoding);

/// Appends the bytes of text in encoding to out. Appends nothing and answers false when the
/// encoding is unsupported or the text cannot be converted without loss.
bool appendUsingEncoding(ByteBuffer& out, std::string_view text, StringEncoding encoding);

/// The bytes of text in encoding, or none (unsupported encoding, or not convertible without loss).
std::optional<ByteBuffer> dataUsingEncoding(std::string_view text, StringEncoding encoding);

}  // namespace Foundation
