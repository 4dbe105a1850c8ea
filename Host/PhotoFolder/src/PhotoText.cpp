// Metadata texts made UTF-8 by their declared character set, and what XML 1.0 can carry.
#include "PhotoText.h"

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "Foundation/UTF8.h"

namespace PhotoFolder {
namespace {

// bytes in charset converted to UTF-8 by iconv, or none when any of it does not convert.
std::optional<std::string> convertedToUtf8(std::string_view bytes, const char* charset) {
    const iconv_t converter = iconv_open("UTF-8", charset);
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out(bytes.size() * 3 + 8, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* outAt = out.data();
    std::size_t outLeft = out.size();
    std::size_t result = iconv(converter, &in, &inLeft, &outAt, &outLeft);
    if (result != static_cast<std::size_t>(-1)) result = iconv(converter, nullptr, nullptr, &outAt, &outLeft);
    iconv_close(converter);
    if (result == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
    out.resize(out.size() - outLeft);
    return out;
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
            highZeros += byte(i) == 0 && byte(i + 1) != 0;
            lowZeros += byte(i + 1) == 0 && byte(i) != 0;
        }
        bigEndian = highZeros > lowZeros;
    }
    auto unit = [&](std::size_t i) { return bigEndian ? byte(i) << 8 | byte(i + 1) : byte(i + 1) << 8 | byte(i); };
    std::string out;
    for (; at + 1 < bytes.size(); at += 2) {
        const std::uint32_t first = unit(at);
        if (first == 0) break;
        if (first >= 0xD800 && first <= 0xDBFF && at + 3 < bytes.size()) {
            const std::uint32_t second = unit(at + 2);
            if (second >= 0xDC00 && second <= 0xDFFF) {
                Foundation::UTF8::append(out, 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
                at += 2;
                continue;
            }
        }
        if (first >= 0xD800 && first <= 0xDFFF)
            Foundation::UTF8::append(out, Foundation::UTF8::kReplacementCharacter);
        else
            Foundation::UTF8::append(out, first);
    }
    return out;
}

// JIS as writers use the code: ISO-2022-JP (JIS X 0208 between escapes, 7-bit text read as ASCII),
// or, with 8-bit bytes, Shift JIS or EUC-JP.
std::string fromJis(std::string_view bytes) {
    if (auto text = convertedToUtf8(bytes, "ISO-2022-JP")) return std::move(*text);
    if (auto text = convertedToUtf8(bytes, "SHIFT_JIS")) return std::move(*text);
    if (auto text = convertedToUtf8(bytes, "EUC-JP")) return std::move(*text);
    return utf8OrLatin1(bytes);
}

std::string_view untilNul(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

bool isValidUtf8(std::string_view bytes) { return Foundation::UTF8::isValid(bytes); }

std::string utf8OrLatin1(std::string_view bytes) {
    if (Foundation::UTF8::isValid(bytes)) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) Foundation::UTF8::append(out, static_cast<unsigned char>(c));
    return out;
}

std::string repairedUtf8(std::string_view bytes) { return Foundation::UTF8::makeValid(bytes); }

std::string decodeUserComment(std::string_view bytes) {
    static constexpr std::string_view kAscii("ASCII\0\0\0", 8), kUnicode("UNICODE\0", 8), kJis("JIS\0\0\0\0\0", 8),
        kUndefined("\0\0\0\0\0\0\0\0", 8);
    std::string text;
    const std::string_view code = bytes.substr(0, 8);
    const std::string_view body = bytes.size() > 8 ? bytes.substr(8) : std::string_view();
    if (code == kUnicode)
        text = fromUtf16(body);
    else if (code == kJis)
        text = fromJis(untilNul(body));
    else if (code == kAscii || code == kUndefined)
        text = utf8OrLatin1(untilNul(body));
    else
        text = utf8OrLatin1(untilNul(bytes));
    return std::string(withoutPadding(text));
}

std::string_view withoutPadding(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.remove_suffix(1);
    return text;
}

bool makeXmlSafe(std::string& text) {
    if (!Foundation::UTF8::findNonXMLText(text)) return false;
    text = Foundation::UTF8::xmlSafe(text);
    return true;
}

}  // namespace PhotoFolder
