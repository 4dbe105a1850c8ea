// Extensions as format names, with the spellings other programs use for the same files.
#include "Settings/FormatOfPath.h"

#include <utility>

#include "Foundation/UTF8.h"

namespace Settings {

std::optional<std::string> extensionFormatName(const std::filesystem::path& destination) {
    const std::string dotted = destination.filename().extension().string();
    // ".csv" alone is a hidden file's name, not an extension; path::extension already says so.
    if (dotted.size() < 2) return std::nullopt;
    const std::string extension = Foundation::UTF8::lowercased(std::string_view(dotted).substr(1));
    static const std::pair<std::string_view, std::string_view> kSpellings[] = {
        {"tsv", "txt"}, {"tab", "txt"}, {"htm", "html"}, {"xhtml", "html"}};
    for (const auto& [spelling, own] : kSpellings) {
        if (extension == spelling) return std::string(own);
    }
    return extension;
}

}  // namespace Settings
