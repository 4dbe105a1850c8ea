// Image format codes: a code's extension, from the table or from the upper-case name it was made of.
#include "ImageSource/ImageFormats.h"

namespace ImageSource {
namespace {

struct Synonym {
    std::string_view name;
    std::string_view extension;
};

// Extensions files carry, and names libraries give a format, that differ from the usual extension.
constexpr Synonym kSynonyms[] = {
    {"jpeg", "jpg"}, {"jpe", "jpg"}, {"jfif", "jpg"}, {"tif", "tiff"}, {"jp2k", "jp2"}, {"j2k", "jp2"},
    {"jpx", "jp2"},  {"hif", "heic"},
};

}  // namespace

std::string_view usualExtension(std::string_view extension) {
    for (const auto& synonym : kSynonyms)
        if (extension == synonym.name) return synonym.extension;
    return extension;
}

std::string usualExtensionOfFile(std::string_view fileName) {
    const auto name = fileName.substr(fileName.rfind('/') + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    std::string extension(name.substr(dot + 1));
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return std::string(usualExtension(extension));
}

ExportHost::ImageFormat formatForFileName(std::string_view fileName) {
    return formatForExtension(usualExtensionOfFile(fileName));
}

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
