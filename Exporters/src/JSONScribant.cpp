// JSONScribant: the JSON exporter and its writer, strings escaped as RFC 8259 asks.
#include "Scribant/JSONScribant.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "ByteScan.h"
#include "ExportSizing.h"
#include "Foundation/DateText.h"
#include "Foundation/Log.h"
#include "Foundation/UTF8.h"
#include "MemoryGuard.h"
#include "ValueText.h"

using Foundation::ByteBuffer;
using Foundation::Record;
using Foundation::RecordList;
using Foundation::StringEncoding;
using Foundation::Value;

namespace {

constexpr std::string_view kMessagePrefix = "JSON cannot be written: ";
constexpr char kHexDigits[] = "0123456789abcdef";

void AppendHexByte(std::string& out, unsigned value) {
    out.push_back(kHexDigits[(value >> 4) & 0xF]);
    out.push_back(kHexDigits[value & 0xF]);
}

void AppendUnicodeEscape(std::string& out, char32_t code) {
    const auto unit = [&out](unsigned value) {
        out.append("\\u");
        AppendHexByte(out, value >> 8);
        AppendHexByte(out, value & 0xFF);
    };
    if (code < 0x10000) {
        unit(static_cast<unsigned>(code));
    } else {
        const auto offset = static_cast<unsigned>(code - 0x10000);
        unit(0xD800 | (offset >> 10));
        unit(0xDC00 | (offset & 0x3FF));
    }
}

// The escape of an ASCII character that a JSON string cannot hold as it is.
void AppendEscape(std::string& out, unsigned char c) {
    switch (c) {
    case '"': out.append("\\\""); break;
    case '\\': out.append("\\\\"); break;
    case '\b': out.append("\\b"); break;
    case '\f': out.append("\\f"); break;
    case '\n': out.append("\\n"); break;
    case '\r': out.append("\\r"); break;
    case '\t': out.append("\\t"); break;
    default: AppendUnicodeEscape(out, c); break;
    }
}

enum ByteClass : unsigned char { kPlain, kEscaped, kMultiByte };

constexpr std::array<unsigned char, 256> MakeByteClasses() {
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 0x20; ++c) classes[c] = kEscaped;
    classes['"'] = kEscaped;
    classes['\\'] = kEscaped;
    for (int c = 0x80; c < 0x100; ++c) classes[c] = kMultiByte;
    return classes;
}
constexpr std::array<unsigned char, 256> kByteClasses = MakeByteClasses();

// "0xFF", as the property list's messages name a byte.
std::string ByteName(unsigned char byte) {
    char name[8];
    std::snprintf(name, sizeof name, "0x%02X", static_cast<unsigned>(byte));
    return name;
}

// A key as a log line can show it: quoted, escaped as JSON in ASCII, a stray byte as \xNN.
std::string QuotedKey(std::string_view key) {
    std::string out = "\"";
    for (std::size_t i = 0; i < key.size();) {
        const auto c = static_cast<unsigned char>(key[i]);
        const Foundation::UTF8::Decoded sequence = Foundation::UTF8::decode(key, i);
        if (!sequence.wellFormed) {
            out += "\\x" + ByteName(c).substr(2);
            ++i;
            continue;
        }
        if (kByteClasses[c] == kEscaped) {
            AppendEscape(out, c);
        } else if (c >= 0x80) {
            AppendUnicodeEscape(out, sequence.codePoint);
        } else {
            out.push_back(static_cast<char>(c));
        }
        i += sequence.length;
    }
    out.push_back('"');
    return out;
}

// Average key length of a Record, for the first guess at the output's size.
std::size_t AverageKeyLength(const Record& record) {
    if (record.empty()) return 0;
    std::size_t total = 0;
    for (const auto& entry : record) total += entry.first.size();
    return total / record.size();
}

/// Writes JSON into one text and, on the first text that is not valid UTF-8, stops with a description
/// of where it stands.
class DocumentWriter {
public:
    DocumentWriter(std::string& out, bool asciiOnly) : mOut(out), mAsciiOnly(asciiOnly) {}

    bool AppendValue(const Value& value) {
        switch (value.kind()) {
        case Value::Kind::Text:
            return AppendString(*value.text(), nullptr);
        case Value::Kind::Float:
            // JSON has no NaN or infinity; null is what readers take for a number that is not one.
            if (!std::isfinite(*value.floatNumber())) {
                mOut.append("null");
                return true;
            }
            value.appendDescription(mOut);
            return true;
        case Value::Kind::Integer:
            value.appendDescription(mOut);
            return true;
        case Value::Kind::Date:
            mDateText.clear();
            mDates.append(mDateText, *value.recordedDate());
            return AppendString(mDateText, nullptr);
        case Value::Kind::List: {
            mOut.push_back('[');
            std::size_t item = 0;
            for (const Value& element : *value.list()) {
                if (item != 0) mOut.push_back(',');
                mPath.push_back(Step{++item, {}});
                const bool ok = AppendValue(element);
                mPath.pop_back();
                if (!ok) return false;
            }
            mOut.push_back(']');
            return true;
        }
        case Value::Kind::Dictionary:
            return AppendObject(*value.dictionary());
        }
        return false;
    }

    bool AppendObject(const Record& record) {
        mOut.push_back('{');
        bool first = true;
        for (const auto& [key, value] : record) {
            if (!first) mOut.push_back(',');
            first = false;
            if (!AppendString(key, &key)) return false;
            mOut.push_back(':');
            mPath.push_back(Step{0, key});
            const bool ok = AppendValue(value);
            mPath.pop_back();
            if (!ok) return false;
        }
        mOut.push_back('}');
        return true;
    }

    bool AppendArray(const RecordList& records) {
        if (records.empty()) {
            mOut.append("[]\n");
            return true;
        }
        mOut.append("[\n");
        std::size_t item = 0;
        const bool written = scribant::detail::ForEachRecord(records, [&](const Record& record) {
            if (item != 0) mOut.append(",\n");
            mPath.push_back(Step{++item, {}});
            const bool ok = AppendObject(record);
            mPath.pop_back();
            return ok;
        });
        if (!written) return false;
        mOut.append("\n]\n");
        return true;
    }

    /// Why the last append failed, as one log message.
    const std::string& Problem() const { return mProblem; }

private:
    // A place in the tree, outermost first: list items count from 1, a key step has item 0.
    struct Step {
        std::size_t item;
        std::string_view key;
    };

    // key is the text itself when text is a key, so that the message names it as one.
    bool AppendString(std::string_view text, const std::string* key) {
        mOut.push_back('"');
        std::size_t plainFrom = 0;
        for (std::size_t i = 0; i < text.size();) {
            i = SkipPlainWords(text, i);
            if (i == text.size()) break;
            const auto c = static_cast<unsigned char>(text[i]);
            const unsigned char byteClass = kByteClasses[c];
            if (byteClass == kPlain) {
                ++i;
                continue;
            }
            if (byteClass == kEscaped) {
                mOut.append(text.substr(plainFrom, i - plainFrom));
                AppendEscape(mOut, c);
                plainFrom = ++i;
                continue;
            }
            const Foundation::UTF8::Decoded sequence = Foundation::UTF8::decode(text, i);
            if (!sequence.wellFormed) return Fail(c, key);
            // U+2028 and U+2029 end a line in JavaScript and in some editors: escaped, the text is
            // also a valid JavaScript literal.
            if (mAsciiOnly || sequence.codePoint == 0x2028 || sequence.codePoint == 0x2029) {
                mOut.append(text.substr(plainFrom, i - plainFrom));
                AppendUnicodeEscape(mOut, sequence.codePoint);
                plainFrom = i + sequence.length;
            }
            i += sequence.length;
        }
        mOut.append(text.substr(plainFrom));
        mOut.push_back('"');
        return true;
    }

    bool Fail(unsigned char byte, const std::string* key) {
        std::string where;
        if (key != nullptr) {
            where = "the key " + QuotedKey(*key);
            if (!mPath.empty()) where += " in " + Place();
        } else {
            where = Place();
        }
        mProblem = std::string(kMessagePrefix) + where + " holds the byte " + ByteName(byte) +
                   ", which is not valid UTF-8";
        return false;
    }

    // Innermost step first, as a reader names it: "the value of \"TitleKey\" in item 3".
    std::string Place() const {
        if (mPath.empty()) return "the top-level value";
        std::string out;
        for (auto step = mPath.rbegin(); step != mPath.rend(); ++step) {
            if (!out.empty()) out += " in ";
            out += step->item != 0 ? "item " + std::to_string(step->item) : "the value of " + QuotedKey(step->key);
        }
        return out;
    }

    // Skips whole words of ASCII that a string holds as they are: no control character, no quote,
    // no backslash and nothing above 0x7F.
    static std::size_t SkipPlainWords(std::string_view text, std::size_t at) {
        using namespace scribant::detail;
        for (; at + 8 <= text.size(); at += 8) {
            const std::uint64_t word = LoadWord(text, at);
            const std::uint64_t stops = (word & kHighBits) | ControlBytes(word) | BytesEqual(word, '"') |
                                        BytesEqual(word, '\\');
            if (stops != 0) break;
        }
        return at;
    }

    std::string& mOut;
    const bool mAsciiOnly;
    std::vector<Step> mPath;
    Foundation::DateTextWriter mDates;
    std::string mDateText;
    std::string mProblem;
};

// Runs one write into a new buffer: none, after logging why, when the writer stops.
template <class Write>
std::optional<ByteBuffer> Written(StringEncoding encoding, std::size_t expectedLength, Write&& write) {
    if (!Foundation::isSupportedEncoding(encoding)) return std::nullopt;
    return scribant::detail::NoneWhenMemoryRunsOut([&]() -> std::optional<ByteBuffer> {
        ByteBuffer out;
        out.reserve(expectedLength);
        DocumentWriter writer(out.storage(), encoding != Foundation::kUTF8StringEncoding);
        if (!write(writer)) {
            Foundation::Log(writer.Problem());
            return std::nullopt;
        }
        return out;
    });
}

}  // namespace

JSONScribant::JSONScribant()
    : Scribant("json", GetLocalizedStringForKey("JSONDescriptionKey", "Scribant"), kFormatJSON) {}

JSONScribant::~JSONScribant() = default;

std::optional<ByteBuffer> JSONScribant::ExportJSONValue(const Value* value, StringEncoding encoding) const {
    if (value == nullptr) return std::nullopt;
    return Written(encoding, 0, [&](DocumentWriter& writer) { return writer.AppendValue(*value); });
}

std::optional<ByteBuffer> JSONScribant::ExportJSONRecord(const Record* record, StringEncoding encoding) const {
    if (record == nullptr) return std::nullopt;
    return Written(encoding, 0, [&](DocumentWriter& writer) { return writer.AppendObject(*record); });
}

std::optional<ByteBuffer> JSONScribant::ExportRecords(const RecordList& records, StringEncoding encoding,
                                                      bool /*flag*/) const {
    // Around each value: two quotes for the key, a colon, a comma and, for texts, two quotes more.
    const std::size_t perValue = (records.empty() ? 0 : AverageKeyLength(records.front())) + 6;
    const std::size_t expected = scribant::detail::EstimatedLength(records, {4, perValue}) + 8;
    return Written(encoding, expected, [&](DocumentWriter& writer) { return writer.AppendArray(records); });
}
