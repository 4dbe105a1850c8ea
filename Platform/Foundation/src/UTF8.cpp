// UTF-8 decoding, validation and encoding, with word-at-a-time passes over ASCII.
#include "Foundation/UTF8.h"

#include <cstdio>
#include <cstring>

namespace Foundation::UTF8 {

namespace {

// Decodes, checks, repairs and writes UTF-8, with decode as the common base. decode reports a
// length of 1 even for a bad byte, so the loops that step by it move on and finish.
// firstInvalidByte and findNonXMLText pass over ASCII eight bytes at a time and decode only where
// a word needs a closer look. The repairing functions first search for a bad place, return a plain
// copy if there is none, and otherwise keep the text before it and rebuild the rest. The functions
// share no state.
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// memcpy allows an address that is not aligned for a 64-bit load. The caller ensures that eight
// bytes are there; byte order is irrelevant because the masks treat all eight alike.
std::uint64_t load8(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Whether any byte of an ASCII word lies below 0x20 (exact when no byte has its high bit set).
constexpr bool hasControl(std::uint64_t word) { return ((word - kOnes * 0x20) & ~word & kHighBits) != 0; }

// Skips whole words of ASCII; returns where the first word holding another byte starts.
std::size_t skipASCII(std::string_view text, std::size_t at) {
    while (at + 8 <= text.size() && (load8(text.data() + at) & kHighBits) == 0) at += 8;
    // This can be the position of an ASCII byte: one earlier in the word that stopped the loop, or
    // one of up to seven left at the end.
    return at;
}

// Skips whole words of ASCII that XML carries as it is: no byte at or above 0x80, none below 0x20.
std::size_t skipXMLASCII(std::string_view text, std::size_t at) {
    while (at + 8 <= text.size()) {
        const std::uint64_t word = load8(text.data() + at);
        // A tab or line feed stops the skipping too, although XML allows both; the caller then
        // decodes that character and carries on.
        if ((word & kHighBits) != 0 || hasControl(word)) break;
        at += 8;
    }
    return at;
}

// Length 1 makes decoding resume at the very next byte, so a cut-off E2 82 yields two invalid
// results, not one.
constexpr Decoded kInvalid{kReplacementCharacter, 1, false};

}  // namespace

// pos must lie inside the text, because the lead byte is read without a check.
Decoded decode(std::string_view text, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[pos + i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return {lead, 1, true};

    // The standard's table of well-formed sequences: the lead fixes the length and the range of the
    // second byte; every later byte is 80..BF.
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t code = 0;
    // C0 and C1 are left out because they could only start overlong forms of ASCII. They end in
    // kInvalid, as do stray continuation bytes and F5 to FF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0Fu;
        if (lead == 0xE0) low = 0xA0;   // shorter forms are overlong
        if (lead == 0xED) high = 0x9F;  // ED A0.. are surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07u;
        if (lead == 0xF0) low = 0x90;   // shorter forms are overlong
        if (lead == 0xF4) high = 0x8F;  // F4 90.. lie above U+10FFFF
    } else {
        return kInvalid;
    }
    // Has to come before the later bytes are read, as a sequence can be cut off by the end of the
    // text.
    if (text.size() - pos < length) return kInvalid;
    const unsigned char second = byte(1);
    if (second < low || second > high) return kInvalid;
    // Each further byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro sign.
    code = (code << 6) | (second & 0x3Fu);
    for (std::size_t i = 2; i < length; ++i) {
        const unsigned char next = byte(i);
        if ((next & 0xC0) != 0x80) return kInvalid;
        code = (code << 6) | (next & 0x3Fu);
    }
    return {code, length, true};
}

// Answers the offset of the first byte that begins no well-formed sequence, or none for valid
// text, the empty one included.
std::optional<std::size_t> firstInvalidByte(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        at = skipASCII(text, at);
        if (at >= text.size()) break;
        // Single ASCII bytes are stepped over here, after which the next round tries whole words
        // again.
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const Decoded decoded = decode(text, at);
        if (!decoded.wellFormed) return at;
        at += decoded.length;
    }
    return std::nullopt;
}

// Surrogates and values above U+10FFFF are replaced first, so what is appended is well-formed for
// any argument. U+00E9 takes the two-byte form: 0xC0 | 3 and 0x80 | 0x29, that is C3 A9.
void append(std::string& out, char32_t codePoint) {
    if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) codePoint = kReplacementCharacter;
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        const char bytes[] = {static_cast<char>(0xC0 | (codePoint >> 6)), static_cast<char>(0x80 | (codePoint & 0x3F))};
        out.append(bytes, sizeof bytes);
    } else if (codePoint < 0x10000) {
        const char bytes[] = {static_cast<char>(0xE0 | (codePoint >> 12)),
                              static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)),
                              static_cast<char>(0x80 | (codePoint & 0x3F))};
        out.append(bytes, sizeof bytes);
    } else {
        const char bytes[] = {static_cast<char>(0xF0 | (codePoint >> 18)),
                              static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)),
                              static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)),
                              static_cast<char>(0x80 | (codePoint & 0x3F))};
        out.append(bytes, sizeof bytes);
    }
}

namespace {

// text with each byte that begins no well-formed sequence written as the character standIn gives it.
template <class StandIn>
std::string withStrayBytes(std::string_view text, StandIn standIn) {
    std::optional<std::size_t> bad = firstInvalidByte(text);
    if (!bad) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    out.append(text.substr(0, *bad));
    for (std::size_t at = *bad; at < text.size();) {
        const Decoded decoded = decode(text, at);
        if (decoded.wellFormed) {
            out.append(text.substr(at, decoded.length));
        } else {
            append(out, standIn(static_cast<unsigned char>(text[at])));
        }
        at += decoded.length;
    }
    return out;
}

}  // namespace

// Replaces control characters and stray bytes by visible escapes: a tab becomes \t, the byte FF
// becomes \xFF. A backslash already in the text stays single, so the result is for reading and
// cannot be turned back reliably.
std::string onOneLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const Decoded decoded = decode(text, at);
        const char32_t c = decoded.codePoint;
        char escape[8] = "";
        if (!decoded.wellFormed || c < 0x20 || c == 0x7F) {
            // For a control character this byte is the whole character; for malformed input it is
            // the one stray byte that decode stepped over.
            const auto byte = static_cast<unsigned char>(text[at]);
            switch (byte) {
                case '\n': std::snprintf(escape, sizeof escape, "\\n"); break;
                case '\r': std::snprintf(escape, sizeof escape, "\\r"); break;
                case '\t': std::snprintf(escape, sizeof escape, "\\t"); break;
                default: std::snprintf(escape, sizeof escape, "\\x%02X", byte);
            }
        } else if (c >= 0x80 && c <= 0x9F) {
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
        }
        if (escape[0] != '\0')
            out += escape;
        else
            out.append(text.substr(at, decoded.length));
        at += decoded.length;
    }
    return out;
}

std::string makeValid(std::string_view text) {
    return withStrayBytes(text, [](unsigned char) { return kReplacementCharacter; });
}

// A stray E9 becomes U+00E9, while sequences that are already well-formed stay as they are.
std::string withStrayBytesAsLatin1(std::string_view text) {
    return withStrayBytes(text, [](unsigned char byte) { return static_cast<char32_t>(byte); });
}

// value has two meanings: the raw byte when invalidByte is set, the code point otherwise.
std::string NonXMLText::description() const {
    char buffer[64];
    if (invalidByte) {
        std::snprintf(buffer, sizeof buffer, "the byte 0x%02X, which is not valid UTF-8", static_cast<unsigned>(value));
    } else {
        std::snprintf(buffer, sizeof buffer, "U+%04X, which XML 1.0 cannot carry", static_cast<unsigned>(value));
    }
    return buffer;
}

// from must be the start of a character, or the continuation byte there is reported as invalid.
// The offset in the answer counts from the start of text, not from from.
std::optional<NonXMLText> findNonXMLText(std::string_view text, std::size_t from) {
    std::size_t at = from;
    while (at < text.size()) {
        at = skipXMLASCII(text, at);
        if (at >= text.size()) break;
        const Decoded decoded = decode(text, at);
        if (!decoded.wellFormed) return NonXMLText{at, true, static_cast<unsigned char>(text[at])};
        if (!isXMLChar(decoded.codePoint)) return NonXMLText{at, false, decoded.codePoint};
        at += decoded.length;
    }
    return std::nullopt;
}

// Each stray byte and each character that XML cannot carry becomes one replacement character.
// Markup characters such as '<' are not escaped here.
std::string xmlSafe(std::string_view text) {
    const std::optional<NonXMLText> found = findNonXMLText(text);
    if (!found) return std::string(text);
    std::string out(text.substr(0, found->offset));
    for (std::size_t at = found->offset; at < text.size();) {
        const Decoded decoded = decode(text, at);
        if (decoded.wellFormed && isXMLChar(decoded.codePoint))
            out.append(text.substr(at, decoded.length));
        else
            append(out, kReplacementCharacter);
        at += decoded.length;
    }
    return out;
}

// A stray byte counts as one, in step with prefixLength.
std::size_t codePointCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) at += decode(text, at).length;
    return count;
}

// Answers a length in bytes that never cuts a well-formed sequence: for "aé€" and a count of 2 it
// is 1 + 2 = 3. A count beyond the end gives the whole length.
std::size_t prefixLength(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t taken = 0; taken < count && at < text.size(); ++taken) at += decode(text, at).length;
    return at;
}

}  // namespace Foundation::UTF8
