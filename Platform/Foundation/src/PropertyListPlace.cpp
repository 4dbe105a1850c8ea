// Places in a property list, named for error messages.
#include "PropertyListPlace.h"

#include <cstdint>
#include <cstdio>

#include "Foundation/UTF8.h"

namespace Foundation::detail {

namespace {

// A byte or code point as a message shows it inside a quoted name.
std::string hexName(const char* prefix, std::uint32_t value, int digits) {
    char buffer[16];
    // Pads with zeros to at least digits: byte 0x0A with 2 digits and the prefix \x gives \x0A.
    std::snprintf(buffer, sizeof buffer, "%s%0*X", prefix, digits, static_cast<unsigned>(value));
    return buffer;
}

}  // namespace

std::string quotedName(std::string_view key) {
    std::string out = "\"";
    for (std::size_t i = 0; i < key.size();) {
        const auto c = static_cast<unsigned char>(key[i]);
        const UTF8::Decoded decoded = UTF8::decode(key, i);
        // Without a code point to name, the raw byte is shown.
        if (!decoded.wellFormed) {
            out += hexName("\\x", c, 2);
        } else if (!UTF8::isXMLChar(decoded.codePoint) || decoded.codePoint == 0x7F) {
            out += hexName("\\u", decoded.codePoint, 4);
        } else {
            // Escaped so that neither a quote nor a backslash in the key can be read as part of
            // the message's own notation.
            if (c == '"' || c == '\\') out.push_back('\\');
            out.append(key.substr(i, decoded.length));
        }
        i += decoded.length;
    }
    out.push_back('"');
    return out;
}

// Reads the path from its end, since steps are pushed outermost first. An empty path stands for
// the root.
std::string describePlace(const std::vector<Step>& path) {
    if (path.empty()) return "the top-level value";
    std::string out;
    for (auto step = path.rbegin(); step != path.rend(); ++step) {
        if (!out.empty()) out += " in ";
        // item alone tells the two sorts of step apart, so list items must be numbered from 1.
        out += step->item != 0 ? "item " + std::to_string(step->item) : "the value of " + quotedName(step->key);
    }
    return out;
}

}  // namespace Foundation::detail
