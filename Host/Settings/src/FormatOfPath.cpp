// Extensions as format names, with the spellings other programs use for the same files.
#include "Settings/FormatOfPath.h"

#include <algorithm>
#include <utility>

namespace Settings {

std::optional<std::string> extensionFormatName(const std::filesystem::path& destination) {
    std::string extension = destination.filename().extension().string();
    // ".csv" alone is a hidden file's name, not an extension; path::extension already says so.
    if (extension.size() < 2) return std::nullopt;
    extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    static const std::pair<std::string_view, std::string_view> kSpellings[] = {
        {"tsv", "txt"}, {"tab", "txt"}, {"htm", "html"}, {"xhtml", "html"}};
    for (const auto& [spelling, own] : kSpellings) {
        if (extension == spelling) return std::string(own);
    }
    return extension;
}

}  // namespace Settings
