// How many files the warnings about the chosen photos name.
#include "host/ChosenPhotos.h"

#include <set>
#include <string_view>

namespace GuiHost {

std::size_t filesNamedIn(const std::vector<std::string>& warnings) {
    std::set<std::string_view> files;
    for (const std::string& warning : warnings) {
        const std::string_view text(warning);
        files.insert(text.substr(0, text.find(": ")));
    }
    return files.size();
}

}  // namespace GuiHost
