// Texts compared ignoring case: one lower-case mapping for every name and label.
#include <locale.h>
#include <wctype.h>

#include "Foundation/UTF8.h"

namespace Foundation::UTF8 {

namespace {

// A code point that stands for a byte outside any well-formed sequence; above every real one.
constexpr char32_t kStrayByteBase = 0x110000;

// glibc's C.UTF-8 carries the Unicode case mappings whatever locale the user runs in.
locale_t caseLocale() {
    static const locale_t theLocale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return theLocale;
}

char32_t lower(char32_t c) {
    if (c < 0x80) return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
    const locale_t locale = caseLocale();
    if (locale == static_cast<locale_t>(nullptr)) return c;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale));
}

// The lower-case code point at text[pos], pos moved past it; a stray byte as kStrayByteBase + byte.
char32_t nextLower(std::string_view text, std::size_t& pos) {
    const Decoded decoded = decode(text, pos);
    const auto lead = static_cast<unsigned char>(text[pos]);
    pos += decoded.length;
    return decoded.wellFormed ? lower(decoded.codePoint) : kStrayByteBase + lead;
}

}  // namespace

std::u32string caseFolded(std::string_view text) {
    std::u32string folded;
    folded.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) folded.push_back(nextLower(text, at));
    return folded;
}

int compareIgnoringCase(std::string_view first, std::string_view second) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < first.size() && j < second.size()) {
        const char32_t a = nextLower(first, i);
        const char32_t b = nextLower(second, j);
        if (a != b) return a < b ? -1 : 1;
    }
    if (i < first.size()) return 1;
    if (j < second.size()) return -1;
    return 0;
}

std::string lowercased(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const char32_t c = nextLower(text, at);
        if (c >= kStrayByteBase) {
            out.push_back(text[start]);
        } else {
            append(out, c);
        }
    }
    return out;
}

}  // namespace Foundation::UTF8
