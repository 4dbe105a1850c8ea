// Apple-style .strings files: "Key" = "Text"; with comments and escapes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Foundation {

using StringTable = std::unordered_map<std::string, std::string>;

/// Parses a .strings text in UTF-8 (a leading byte-order mark is skipped): entries `"key" = "value";`,
/// `/* */` and `//` comments, escapes \" \\ \n \t \r and \Uxxxx. None, with error set to the line and
/// reason, when the text is malformed.
[[nodiscard]] std::optional<StringTable> parseStringTable(std::string_view text, std::string* error = nullptr);

}  // namespace Foundation
