// Fuzz target: the .strings parser.
#include <algorithm>
#include <charconv>
#include <string_view>

#include "Foundation/StringTable.h"
#include "Foundation/UTF8.h"
#include "FuzzTargets.h"

int FuzzTargets::stringTable(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::optional<Foundation::StringTable> table = Foundation::parseStringTable(text, &error);
    if (!table) {
        // "line N: reason", N a line of the text (or the one after its last line break).
        std::size_t line = 0;
        const bool numbered = error.starts_with("line ") &&
                              std::from_chars(error.data() + 5, error.data() + error.size(), line).ec == std::errc();
        const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
        expect(numbered && line >= 1 && line <= lines && error.find(": ") != std::string::npos,
               "a refused table names a line of the text and a reason: \"" + error + "\"");
        return 0;
    }
    // Escapes must not make UTF-8 out of nothing: valid text gives valid keys and values.
    if (Foundation::UTF8::isValid(text)) {
        for (const auto& [key, value] : *table) {
            expect(Foundation::UTF8::isValid(key) && Foundation::UTF8::isValid(value),
                   "valid UTF-8 gives an entry that is not: \"" + key + "\"");
        }
    }
    return 0;
}
