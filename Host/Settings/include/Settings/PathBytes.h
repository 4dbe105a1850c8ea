// Which formats write a path's bytes as they are, and which must be given it as text.
#pragma once

#include <string_view>

namespace Settings {

/// Whether an export of fileType (the plug-in's requiredFileType()) writes a text's bytes as they
/// are, as delimited text ("csv", "txt") does, so that a path that is not UTF-8 still names its file
/// there. XHTML, property lists and JSON hold characters only: such a path reaches them as text.
[[nodiscard]] bool keepsPathBytes(std::string_view fileType);

}  // namespace Settings
