// The fields' sources, read from the text the manual page is made from, built into the program.
#include "FieldSources.h"

#include <algorithm>
#include <sstream>

#include "FieldSourcesText.h"

namespace Cli {

std::vector<std::string> fieldSources(std::string_view key) {
    // ": Label (Key)" opens a field; each "| text" after it is one of its lines.
    std::vector<std::string> lines;
    bool inField = false;
    std::istringstream text{std::string(kFieldSourcesText)};
    for (std::string line; std::getline(text, line);) {
        if (line.starts_with(": ")) {
            inField = line.ends_with("(" + std::string(key) + ")");
        } else if (inField && line.starts_with("| ")) {
            std::string shown = line.substr(2);
            std::erase(shown, '*');  // bold names of options
            lines.push_back(std::move(shown));
        }
    }
    return lines;
}

}  // namespace Cli
