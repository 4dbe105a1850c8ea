// The format a destination's file name asks for, when the user names no format.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace Settings {

/// The extension of destination's file name as a format name (see formatNamed), lower-cased, with
/// the other usual spellings taken as the plug-in's own: "tsv" and "tab" as "txt", "htm" and "xhtml"
/// as "html". None when the name has no extension.
[[nodiscard]] std::optional<std::string> extensionFormatName(const std::filesystem::path& destination);

}  // namespace Settings
