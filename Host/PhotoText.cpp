// UTF-8 checks and repairs for metadata texts.
#include "PhotoText.h"

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

namespace PhotoSource {
namespace {

// The length of the well-formed sequence at bytes[at], or 0 when it is ill-formed (Unicode table 3-7).
std::size_t sequenceLength(std::string_view bytes, std::size_t at) {
    // Bytes go through uint8_t because plain char may be signed, and then 0xC3 would compare as a
    // negative number and pass for ASCII. The lead byte is read unchecked, so at must lie inside
    // bytes.
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint8_t low = 0x80, high = 0xBF;
    // Leads 0x80 to 0xC1 match no branch and give 0: they are continuation bytes, or could only
    // begin an overlong two-byte form.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After E0 a second byte below A0 would spell a code point under U+0800, which fits in two
        // bytes; F0 with its 0x90 limit excludes overlong forms in the same way.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text counts as ill-formed, and this also keeps the loop
    // below inside the buffer.
    if (at + length > bytes.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t next = byte(at + i);
        // Only the second byte has the narrowed range; later ones may be anything from 0x80 to
        // 0xBF.
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return 0;
    }
    return length;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// bytes in charset converted to UTF-8 by iconv, or none when any of it does not convert.
std::optional<std::string> convertedToUtf8(std::string_view bytes, const char* charset) {
    const iconv_t converter = iconv_open("UTF-8", charset);
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // Room for three output bytes per input byte and a little more. Should that not be enough,
    // iconv reports an error and the text counts as not convertible; it is never cut short.
    std::string out(bytes.size() * 3 + 8, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* outAt = out.data();
    std::size_t outLeft = out.size();
    std::size_t result = iconv(converter, &in, &inLeft, &outAt, &outLeft);
    // The call without input makes iconv write out whatever it still holds back, so it must come
    // before the output is measured.
    if (result != static_cast<std::size_t>(-1)) result = iconv(converter, nullptr, nullptr, &outAt, &outLeft);
    iconv_close(converter);
    if (result == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
}

// The caller must pass a valid code point, since surrogates and values past U+10FFFF are not
// checked here. U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 0x02 and 0x80 | 0x2C give E2
// 82 AC.
void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 up to its first U+0000, in the order its byte-order mark says, else in the order where
// more units have their zero byte where Latin letters have it; a lone surrogate becomes U+FFFD.
std::string fromUtf16(std::string_view bytes) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i])); };
    bool bigEndian = false;
    std::size_t at = 0;
    if (bytes.size() >= 2 && byte(0) == 0xFE && byte(1) == 0xFF) {
        bigEndian = true;
        at = 2;
    } else if (bytes.size() >= 2 && byte(0) == 0xFF && byte(1) == 0xFE) {
        at = 2;
    } else {
        std::size_t highZeros = 0, lowZeros = 0;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            // The bytes 00 41 count for big-endian and 41 00 for little-endian, while 00 00 counts
            // for neither. A tie, as in text without any zero bytes, leaves little-endian.
            highZeros += byte(i) == 0 && byte(i + 1) != 0;
            lowZeros += byte(i + 1) == 0 && byte(i) != 0;
        }
        bigEndian = highZeros > lowZeros;
    }
    auto unit = [&](std::size_t i) { return bigEndian ? byte(i) << 8 | byte(i + 1) : byte(i + 1) << 8 | byte(i); };
    std::string out;
    // An odd last byte is no whole unit and is dropped.
    for (; at + 1 < bytes.size(); at += 2) {
        const std::uint32_t first = unit(at);
        if (first == 0) break;
        if (first >= 0xD800 && first <= 0xDBFF && at + 3 < bytes.size()) {
            const std::uint32_t second = unit(at + 2);
            if (second >= 0xDC00 && second <= 0xDFFF) {
                // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra
                // step of two below, added to the loop's own, passes over the second half.
                appendUtf8(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
                at += 2;
                continue;
            }
        }
        // Only the lone unit is replaced; the unit after it is read afresh in the next round.
        if (first >= 0xD800 && first <= 0xDFFF)
            out += kReplacement;
        else
            appendUtf8(out, first);
    }
    return out;
}

// JIS as writers use the code: ISO-2022-JP (JIS X 0208 between escapes, 7-bit text read as ASCII),
// or, with 8-bit bytes, Shift JIS or EUC-JP.
std::string fromJis(std::string_view bytes) {
    // The order decides, as the first charset that converts every byte wins. ISO-2022-JP goes
    // first because it refuses 8-bit bytes, whereas Shift JIS could take its escape sequences for
    // plain characters. Bytes that are valid in both Shift JIS and EUC-JP are read as Shift JIS.
    if (auto text = convertedToUtf8(bytes, "ISO-2022-JP")) return std::move(*text);
    if (auto text = convertedToUtf8(bytes, "SHIFT_JIS")) return std::move(*text);
    if (auto text = convertedToUtf8(bytes, "EUC-JP")) return std::move(*text);
    return utf8OrLatin1(bytes);
}

// Without a NUL, find gives npos and substr keeps the whole text.
std::string_view untilNul(std::string_view text) { return text.substr(0, text.find('\0')); }

// The code point at text[at], of the given well-formed length.
std::uint32_t codePoint(std::string_view text, std::size_t at, std::size_t length) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[at + i])); };
    switch (length) {
        case 1: return byte(0);
        case 2: return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
        case 3: return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
        // Length 4 lands here, and so would 0, so callers must rule out ill-formed sequences
        // first.
        default: return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    }
}

// Surrogates, which XML also forbids, need no test here because sequenceLength has already refused
// them.
bool xmlCarries(std::uint32_t c) {
    if (c < 0x20) return c == 0x09 || c == 0x0A || c == 0x0D;
    return c != 0xFFFE && c != 0xFFFF;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = sequenceLength(bytes, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

// The choice covers the whole text: a single ill-formed byte makes every byte be read as Latin-1,
// including those that would form valid UTF-8. The byte E9 then becomes C3 A9.
std::string utf8OrLatin1(std::string_view bytes) {
    if (isValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto value = static_cast<std::uint8_t>(c);
        if (value < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | value >> 6);
            out += static_cast<char>(0x80 | (value & 0x3F));
        }
    }
    return out;
}

// Unlike utf8OrLatin1, this keeps the well-formed parts and replaces just the bad bytes, one
// U+FFFD for each: E2 82 41 becomes two U+FFFD and "A".
std::string repairedUtf8(std::string_view bytes) {
    if (isValidUtf8(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = sequenceLength(bytes, at);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++at;
        } else {
            out.append(bytes.substr(at, length));
            at += length;
        }
    }
    return out;
}

std::string decodeUserComment(std::string_view bytes) {
    // The explicit length 8 keeps the trailing NULs; built from the bare literal, a view would end
    // at the first NUL and never equal the eight-byte code.
    static constexpr std::string_view kAscii("ASCII\0\0\0", 8), kUnicode("UNICODE\0", 8), kJis("JIS\0\0\0\0\0", 8),
        kUndefined("\0\0\0\0\0\0\0\0", 8);
    std::string text;
    const std::string_view code = bytes.substr(0, 8);
    // The size test is needed because substr throws when its start lies past the end.
    const std::string_view body = bytes.size() > 8 ? bytes.substr(8) : std::string_view();
    // UTF-16 must not go through untilNul, since its Latin letters contain zero bytes; fromUtf16
    // finds the end by whole units. With an unknown code, the first eight bytes are kept as part
    // of the text.
    if (code == kUnicode)
        text = fromUtf16(body);
    else if (code == kJis)
        text = fromJis(untilNul(body));
    else if (code == kAscii || code == kUndefined)
        text = utf8OrLatin1(untilNul(body));
    else
        text = utf8OrLatin1(untilNul(bytes));
    // The view points into the local text, so it has to be copied before returning.
    return std::string(withoutPadding(text));
}

std::string_view withoutPadding(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
    return text;
}

bool makeXmlSafe(std::string& text) {
    bool replaced = false;
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceLength(text, at);
        // The length test must come first, as codePoint needs a well-formed sequence.
        const bool keep = length != 0 && xmlCarries(codePoint(text, at, length));
        // Nothing is copied until the first bad character; then out takes all that came before it.
        // For "a", 0x01, "b", out starts as "a", then gets U+FFFD and "b". Text that is already
        // fine stays untouched.
        if (!keep && !replaced) {
            out.assign(text, 0, at);
            replaced = true;
        }
        if (replaced) {
            if (keep)
                out.append(text, at, length);
            else
                out += kReplacement;
        }
        // A well-formed but forbidden character is skipped whole and yields one U+FFFD; an
        // ill-formed one costs a single byte.
        at += length == 0 ? 1 : length;
    }
    if (replaced) text = std::move(out);
    return replaced;
}

}  // namespace PhotoSource
