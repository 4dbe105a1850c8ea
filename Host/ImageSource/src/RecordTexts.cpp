// RecordTexts: what XML 1.0 cannot carry, or what is not UTF-8, replaced by U+FFFD.
#include "ImageSource/RecordTexts.h"

#include "Foundation/UTF8.h"

namespace ImageSource {
namespace {

// Whether anything was replaced.
bool makeXmlSafe(std::string& text) {
    namespace UTF8 = Foundation::UTF8;
    // Text with nothing to replace is left untouched, without a copy. Otherwise the part before
    // the first find is kept as it is, and "a", a 0x01 byte, "b" becomes "a", U+FFFD, "b".
    const auto found = UTF8::findNonXMLText(text);
    if (!found) return false;
    std::string out(text, 0, found->offset);
    for (std::size_t at = found->offset; at < text.size();) {
        const auto decoded = UTF8::decode(text, at);
        if (decoded.wellFormed && UTF8::isXMLChar(decoded.codePoint))
            out.append(text, at, decoded.length);
        else
            UTF8::append(out, UTF8::kReplacementCharacter);
        // The loop ends only if decode gives a length of at least 1 for ill-formed bytes too.
        at += decoded.length;
    }
    text = std::move(out);
    return true;
}

}  // namespace

std::string makeTextsXmlSafe(PhotoRecord& photo) {
    bool replaced = makeXmlSafe(photo.title);
    // |= rather than ||, which would skip the remaining texts once one had been changed.
    replaced |= makeXmlSafe(photo.comments);
    for (auto& keyword : photo.keywords) replaced |= makeXmlSafe(keyword);
    if (!replaced) return {};
    return "characters that XML cannot carry in its title, comments or keywords are replaced by U+FFFD";
}

}  // namespace ImageSource
