// Case folding through glibc's Unicode tables, whatever locale the user runs in.
#include "CaseFolding.h"

#include <locale.h>
#include <wchar.h>
#include <wctype.h>

namespace Settings {

namespace {

// glibc's C.UTF-8 carries the Unicode case mappings whatever locale the user runs in.
locale_t utf8Locale() {
    static const locale_t theLocale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return theLocale;
}
}  // namespace

std::wstring folded(std::string_view text) {
    std::wstring out;
    const locale_t locale = utf8Locale();
    if (locale == static_cast<locale_t>(nullptr)) {
        for (unsigned char c : text) out.push_back(static_cast<wchar_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
        return out;
    }
    const locale_t previous = uselocale(locale);
    std::mbstate_t state{};
    for (std::size_t at = 0; at < text.size();) {
        wchar_t c = 0;
        const std::size_t used = std::mbrtowc(&c, text.data() + at, text.size() - at, &state);
        if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2) || used == 0) {
            state = {};
            out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(text[at])));
            ++at;
            continue;
        }
        out.push_back(static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), locale)));
        at += used;
    }
    uselocale(previous);
    return out;
}

}  // namespace Settings
