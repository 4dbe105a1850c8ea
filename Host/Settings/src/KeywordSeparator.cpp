// The keyword separator's rules, the same in both front ends.
#include "Settings/KeywordSeparator.h"

#include "Foundation/UTF8.h"

namespace Settings {

// Judges a keyword separator and converts it between its typed form and the characters it stands
// for. The check returns the first problem it meets, or none. The two conversions use the same two
// escapes, for tab and backslash, so reading back what typedKeywordSeparator wrote gives the same
// separator.
std::optional<std::string> keywordSeparatorProblem(std::string_view separator) {
    if (separator.empty()) return "an empty separator runs the keywords together";
    if (separator.find('\0') != std::string_view::npos) return "the separator holds a NUL byte";
    if (separator.find_first_of("\n\r") != std::string_view::npos)
        return "the separator holds a line break, which would end the row";
    // XHTML and property lists cannot carry the rest, and JSON only text.
    if (const auto text = Foundation::UTF8::findNonXMLText(separator))
        return "the separator holds " + text->description();
    return std::nullopt;
}

std::string keywordSeparatorFromTyped(std::string_view typed) {
    std::string separator;
    for (std::size_t at = 0; at < typed.size(); ++at) {
        // After the last character next is NUL, which starts no escape, so a backslash at the end
        // stays as it is.
        const char next = at + 1 < typed.size() ? typed[at + 1] : '\0';
        if (typed[at] == '\\' && (next == 't' || next == '\\')) {
            separator += next == 't' ? '\t' : '\\';
            ++at;
        } else {
            separator += typed[at];
        }
    }
    return separator;
}

std::string typedKeywordSeparator(std::string_view separator) {
    std::string typed;
    for (const char c : separator) {
        if (c == '\t') {
            typed += "\\t";
        } else if (c == '\\') {
            // Undoubled, a backslash followed by a "t" would be read back as a tab.
            typed += "\\\\";
        } else {
            typed += c;
        }
    }
    return typed;
}

}  // namespace Settings
