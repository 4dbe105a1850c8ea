// Image format codes: a code's extension, from the table or from the upper-case name it was made of.
#include "ImageSource/ImageFormats.h"

namespace ImageSource {

std::optional<std::string> extensionForFormat(ExportHost::ImageFormat format) {
    for (const auto& entry : kImageFormats)
        if (entry.code == format) return std::string(entry.extension);
    // An upper-case name padded with spaces, as formatForExtension makes for formats outside the table.
    std::string extension;
    bool padding = false;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((format >> shift) & 0xFF);
        if (c == ' ') {
            padding = true;
            continue;
        }
        const bool letter = c >= 'A' && c <= 'Z';
        if (padding || !(letter || (c >= '0' && c <= '9'))) return std::nullopt;
        extension += letter ? static_cast<char>(c - 'A' + 'a') : c;
    }
    if (extension.empty()) return std::nullopt;
    return extension;
}

}  // namespace ImageSource
