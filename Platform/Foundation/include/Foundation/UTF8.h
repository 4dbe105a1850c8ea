// UTF-8: decoding by the Unicode standard's table of well-formed sequences, encoding, what XML 1.0
// can carry, and texts compared ignoring case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Foundation::UTF8 {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

/// One sequence read from a text.
struct Decoded {
    /// The code point; U+FFFD when the bytes are not well-formed.
    char32_t codePoint;
    /// Bytes taken: 1 to 4; 1 for a byte that begins no well-formed sequence.
    std::size_t length;
    bool wellFormed;
};

/// The sequence that starts at text[pos] (pos < text.size()). Well-formed means one of the rows of
/// the standard's table: no overlong forms, no surrogates, nothing above U+10FFFF, nothing cut off.
Decoded decode(std::string_view text, std::size_t pos);

/// The offset of the first byte that begins no well-formed sequence, or none for valid UTF-8.
std::optional<std::size_t> firstInvalidByte(std::string_view text);
inline bool isValid(std::string_view text) { return !firstInvalidByte(text).has_value(); }

/// Appends the UTF-8 form of codePoint; a surrogate or a value above U+10FFFF appends U+FFFD.
void append(std::string& out, char32_t codePoint);

/// text with each byte that begins no well-formed sequence replaced by U+FFFD.
std::string makeValid(std::string_view text);
/// text with each byte that begins no well-formed sequence read as ISO 8859-1, the character of its
/// value: a file name from an old Latin-1 archive inside folders named in UTF-8 reads as both meant.
std::string withStrayBytesAsLatin1(std::string_view text);

/// The XML 1.0 Char production: #x9 | #xA | #xD | [#x20-#xD7FF] | [#xE000-#xFFFD] | [#x10000-#x10FFFF].
constexpr bool isXMLChar(char32_t codePoint) {
    if (codePoint < 0x20) return codePoint == 0x9 || codePoint == 0xA || codePoint == 0xD;
    if (codePoint <= 0xD7FF) return true;
    if (codePoint < 0xE000) return false;
    if (codePoint <= 0xFFFD) return true;
    return codePoint >= 0x10000 && codePoint <= 0x10FFFF;
}

/// The first thing in a text that an XML 1.0 document cannot hold.
struct NonXMLText {
    std::size_t offset;
    /// True for a byte that begins no well-formed sequence, false for a character outside Char.
    bool invalidByte;
    /// The byte's value or the code point.
    std::uint32_t value;

    /// "U+0001, which XML 1.0 cannot carry" or "the byte 0xFF, which is not valid UTF-8".
    std::string description() const;
};

/// The first character XML 1.0 cannot carry or byte that is not UTF-8, from offset from on; none
/// when the whole text can stand in an XML document.
std::optional<NonXMLText> findNonXMLText(std::string_view text, std::size_t from = 0);

/// text as one line that a terminal shows as it is: every control character (C0, DEL and C1, line
/// ends and tabs among them) and every byte that begins no well-formed sequence written as an escape
/// ("\n", "\r", "\t", "\x1B" for a byte, "\u0085" for a C1 character); everything else as it is.
std::string onOneLine(std::string_view text);

/// text with each byte that begins no well-formed sequence, and each character XML 1.0 cannot carry,
/// replaced by U+FFFD: a text any XML document can hold.
std::string xmlSafe(std::string_view text);

/// The one rule for case that names and labels follow: each code point by Unicode's simple lower-case
/// mapping (glibc's tables, whatever the user's locale). A byte that begins no well-formed sequence
/// stands for itself, apart from every character: it equals only the same byte and sorts after
/// every character.
std::u32string caseFolded(std::string_view text);
/// Negative, zero or positive as first sorts before, with or after second, code point by code point
/// of their caseFolded forms.
int compareIgnoringCase(std::string_view first, std::string_view second);
/// text with every character in lower case by the same rule; stray bytes are kept as they are.
std::string lowercased(std::string_view text);

/// Code points in text, each byte that begins no well-formed sequence counting as one.
std::size_t codePointCount(std::string_view text);
/// The length in bytes of the first count code points of text (all of it when it holds fewer).
std::size_t prefixLength(std::string_view text, std::size_t count);

}  // namespace Foundation::UTF8
