// Property lists written as XML, and read back through libplist.
#include "Foundation/PropertyList.h"

#include <plist/plist.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

#include "Foundation/UTF8.h"
#include "PropertyListNodes.h"

namespace Foundation {

namespace {

// Turns Values and Records into XML property lists and reads XML or binary ones back. On the way
// out, checkFormat() comes first, then a Writer appends the head, the content and the tail to one
// string that finish() hands over. On the way in, libplist builds a tree, a Node owns it, and a
// Reader copies it into Values. Both walks recurse and keep a path of Steps, pushed and popped
// around each nested call, from which describePlace() builds the error text. A failure ends the
// walk, and the caller gets no partial result.
struct NodeFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Node = std::unique_ptr<void, NodeFree>;

// libplist counts dates in seconds from 2001-01-01T00:00:00Z.
constexpr std::chrono::seconds kPlistEpoch{978307200};

// A byte or code point as a message shows it inside a quoted name.
std::string hexName(const char* prefix, std::uint32_t value, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%s%0*X", prefix, digits, static_cast<unsigned>(value));
    return buffer;
}

// A key as a message can show it: quoted, with what a log line should not hold spelled out.
std::string quotedName(std::string_view key) {
    std::string out = "\"";
    for (std::size_t i = 0; i < key.size();) {
        const auto c = static_cast<unsigned char>(key[i]);
        const UTF8::Decoded decoded = UTF8::decode(key, i);
        // A byte outside well-formed UTF-8 has no code point to name, so the byte itself is shown,
        // as in \xFF.
        if (!decoded.wellFormed) {
            out += hexName("\\x", c, 2);
        } else if (!UTF8::isXMLChar(decoded.codePoint) || decoded.codePoint == 0x7F) {
            // U+007F is a legal XML character but a control one, so it is spelled out as well.
            out += hexName("\\u", decoded.codePoint, 4);
        } else {
            // With its own backslashes doubled, a key that holds the text \x41 cannot be mistaken
            // for a spelled-out byte.
            if (c == '"' || c == '\\') out.push_back('\\');
            out.append(key.substr(i, decoded.length));
        }
        i += decoded.length;
    }
    out.push_back('"');
    return out;
}

// A place in the tree, outermost step first: list items count from 1.
struct Step {
    std::size_t item;  // 0 for a dictionary key
    std::string_view key;
};

// Walks the path backwards to name the innermost step first: the key KeywordsKey followed by item
// 2 reads as item 2 in the value of "KeywordsKey".
std::string describePlace(const std::vector<Step>& path) {
    if (path.empty()) return "the top-level value";
    std::string out;
    for (auto step = path.rbegin(); step != path.rend(); ++step) {
        if (!out.empty()) out += " in ";
        out += step->item != 0 ? "item " + std::to_string(step->item) : "the value of " + quotedName(step->key);
    }
    return out;
}

// What appendEscaped() does on meeting a byte: pass over it, replace it, refuse it, or decode the
// sequence that starts there.
enum CharClass : unsigned char { kPlain, kEscaped, kNotXML, kMultiByte };

// Fills the table at compile time. The order of the first two loops matters: XML allows the four
// escaped characters, so the first loop marks them plain and the second has to overwrite that.
constexpr std::array<unsigned char, 256> makeCharClasses() {
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 0x80; ++c) classes[c] = UTF8::isXMLChar(static_cast<char32_t>(c)) ? kPlain : kNotXML;
    // Escaping > as well keeps the sequence ]]> out of the text, which XML forbids in character
    // data.
    for (int c : {'&', '<', '>', '\r'}) classes[c] = kEscaped;
    for (int c = 0x80; c < 0x100; ++c) classes[c] = kMultiByte;
    return classes;
}
constexpr std::array<unsigned char, 256> kCharClasses = makeCharClasses();

// Appends text as XML character data, or answers what in it XML 1.0 cannot carry (out then holds a
// part of it). A carriage return becomes a character reference: every XML reader turns a raw one
// into a line feed.
std::optional<std::string> appendEscaped(std::string& out, std::string_view text) {
    // Start of the run not yet copied. Plain bytes and good multi-byte characters just lengthen
    // the run, which is copied whole at the next escape or at the end. For a<b, index 1 copies a
    // and adds &lt;, plainFrom becomes 2, and b is copied after the loop.
    std::size_t plainFrom = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (kCharClasses[c]) {
        case kPlain:
            ++i;
            continue;
        case kEscaped:
            out.append(text.substr(plainFrom, i - plainFrom));
            out.append(c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : "&#13;");
            plainFrom = ++i;
            continue;
        case kMultiByte: {
            const UTF8::Decoded decoded = UTF8::decode(text, i);
            if (decoded.wellFormed && UTF8::isXMLChar(decoded.codePoint)) {
                i += decoded.length;
                continue;
            }
            break;
        }
        default:
            break;
        }
        // Reached only by breaking out of the switch, since the accepted characters continue the
        // loop. The dereference relies on findNonXMLText() finding, from i on, the fault that
        // stopped the loop.
        return UTF8::findNonXMLText(text, i)->description();
    }
    out.append(text.substr(plainFrom));
    return std::nullopt;
}

// Fills the buffer from its end, lowest digit first, and pads with zeros up to width: 33 with
// width 4 gives 0033. The test comes after the body so that 0 still prints a digit. number must
// not be negative, as its remainders would not map to digits.
void appendDigits(std::string& out, int number, int width) {
    char buffer[12];
    int at = sizeof buffer;
    do {
        buffer[--at] = static_cast<char>('0' + number % 10);
        number /= 10;
        --width;
    } while (number > 0 || width > 0);
    out.append(buffer + at, sizeof buffer - static_cast<std::size_t>(at));
}

// The float widened to double, in the shortest text that reads back as that double: any reader,
// whether it reads reals as doubles or as floats, gets exactly the float back.
void appendReal(std::string& out, float number) {
    // NaN and the infinities are handled before to_chars(), which would spell infinity as inf.
    if (std::isnan(number)) {
        out.append("nan");
    } else if (std::isinf(number)) {
        out.append(number > 0 ? "+infinity" : "-infinity");
    } else {
        // The shortest text of a double takes at most 24 characters, so it fits. 0.1f comes out as
        // 0.10000000149011612, the digits of the widened value, and not as 0.1.
        char buffer[32];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(number));
        out.append(buffer, ec == std::errc() ? end : buffer);
    }
}

void appendInteger(std::string& out, std::int32_t number) {
    // The longest number, -2147483648, takes 11 characters.
    char buffer[16];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, ec == std::errc() ? end : buffer);
}

// Leaves the plist element open. The Writer's constructor appends this and finish() appends the
// tail that closes it, so exactly one value belongs between them.
constexpr std::string_view kDocumentHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";
constexpr std::string_view kDocumentTail = "</plist>\n";

// Writes the XML directly, in libplist's layout: building a libplist tree for 100,000 Records of 12
// values takes 1.6 s or more, several times what an export may spend here.
class Writer {
public:
    // error may be null; failures are then told by the return value alone.
    explicit Writer(std::string* error) : mError(error) { mOut.append(kDocumentHead); }

    // Writes v on lines of its own, indented by depth tabs, and recurses into lists and
    // dictionaries. After false, mOut ends in the middle of an element, so finish() must not
    // follow.
    bool value(const Value& v, int depth) {
        mOut.append(static_cast<std::size_t>(depth), '\t');
        switch (v.kind()) {
        case Value::Kind::Text: {
            mOut.append("<string>");
            // The message is built while mPath still leads to this text: callers pop their step
            // only after this call returns.
            if (auto problem = appendEscaped(mOut, *v.text())) return fail(describePlace(mPath) + " holds " + *problem);
            mOut.append("</string>\n");
            return true;
        }
        case Value::Kind::Float:
            mOut.append("<real>");
            appendReal(mOut, *v.floatNumber());
            mOut.append("</real>\n");
            return true;
        case Value::Kind::Integer:
            mOut.append("<integer>");
            appendInteger(mOut, *v.integer());
            mOut.append("</integer>\n");
            return true;
        case Value::Kind::Date:
            return date(*v.date());
        case Value::Kind::List: {
            const Value::List& list = *v.list();
            if (list.empty()) {
                mOut.append("<array/>\n");
                return true;
            }
            mOut.append("<array>\n");
            std::size_t item = 0;
            for (const Value& element : list) {
                // Incremented before use, because item 0 marks a dictionary key.
                mPath.push_back(Step{++item, {}});
                const bool ok = value(element, depth + 1);
                mPath.pop_back();
                if (!ok) return false;
            }
            mOut.append(static_cast<std::size_t>(depth), '\t');
            mOut.append("</array>\n");
            return true;
        }
        case Value::Kind::Dictionary:
            return dictionary(*v.dictionary(), depth);
        }
        return false;
    }

    // Gives the same layout as value() for a List of dictionaries at depth 0, without wrapping the
    // Records in Values first. The array tags therefore have no tabs and the Records have one.
    bool records(const RecordList& list) {
        if (list.empty()) {
            mOut.append("<array/>\n");
            return true;
        }
        mOut.append("<array>\n");
        std::size_t item = 0;
        for (const Record& record : list) {
            const std::size_t before = mOut.size();
            mPath.push_back(Step{++item, {}});
            mOut.push_back('\t');
            const bool ok = dictionary(record, 1);
            mPath.pop_back();
            if (!ok) return false;
            // The first Record tells roughly how much the rest will take.
            if (item == 1) mOut.reserve(mOut.size() + (mOut.size() - before) * (list.size() - 1) * 9 / 8 + 64);
        }
        mOut.append("</array>\n");
        return true;
    }

    // Moves the text out, so it can be called once, and only after value() or records() has
    // returned true.
    ByteBuffer finish() {
        mOut.append(kDocumentTail);
        return ByteBuffer(std::move(mOut));
    }

private:
    // Written after the indentation.
    bool dictionary(const Record& record, int depth) {
        // The caller has already written the tabs for the opening tag, so only the inner lines and
        // the closing tag are indented here.
        if (record.empty()) {
            mOut.append("<dict/>\n");
            return true;
        }
        mOut.append("<dict>\n");
        for (const auto& [key, element] : record) {
            mOut.append(static_cast<std::size_t>(depth + 1), '\t');
            mOut.append("<key>");
            // mPath still leads to the dictionary at this point, as the key's own step is pushed
            // further down. The message therefore names the key and then the dictionary's place,
            // which is left out at the top level.
            if (auto problem = appendEscaped(mOut, key)) {
                std::string where = "the key " + quotedName(key);
                if (!mPath.empty()) where += " in " + describePlace(mPath);
                return fail(where + " holds " + *problem);
            }
            mOut.append("</key>\n");
            // The step only views the key inside record, which stays unchanged while the loop
            // runs.
            mPath.push_back(Step{0, key});
            const bool ok = value(element, depth + 1);
            mPath.pop_back();
            if (!ok) return false;
        }
        mOut.append(static_cast<std::size_t>(depth), '\t');
        mOut.append("</dict>\n");
        return true;
    }

    // XML dates carry whole seconds, and readers take four-digit years only.
    bool date(Date instant) {
        using namespace std::chrono;
        // Rounds down and not toward zero: half a second before 1970 becomes -1, which is
        // 1969-12-31T23:59:59, and does not slip into 1970.
        const std::int64_t unixSeconds = floor<seconds>(instant).time_since_epoch().count();
        const auto t = static_cast<std::time_t>(unixSeconds);
        std::tm fields{};
        // gmtime_r() answers null when the year does not fit its field, so that is tested before
        // the fields are read. tm_year counts from 1900 and tm_mon from 0, hence the additions
        // here and below.
        if (gmtime_r(&t, &fields) == nullptr || fields.tm_year + 1900 < 1 || fields.tm_year + 1900 > 9999) {
            return fail(describePlace(mPath) + " holds a date outside the years 1 to 9999");
        }
        mOut.append("<date>");
        appendDigits(mOut, fields.tm_year + 1900, 4);
        mOut.push_back('-');
        appendDigits(mOut, fields.tm_mon + 1, 2);
        mOut.push_back('-');
        appendDigits(mOut, fields.tm_mday, 2);
        mOut.push_back('T');
        appendDigits(mOut, fields.tm_hour, 2);
        mOut.push_back(':');
        appendDigits(mOut, fields.tm_min, 2);
        mOut.push_back(':');
        appendDigits(mOut, fields.tm_sec, 2);
        mOut.append("Z</date>\n");
        return true;
    }

    // Returns false so that callers can report and leave in one statement. The text is set only on
    // failure; success leaves the caller's string as it was.
    bool fail(std::string description) {
        if (mError != nullptr) *mError = "Property list cannot be written as XML: " + description;
        return false;
    }

    // Owned by the caller; may be null.
    std::string* mError;
    std::string mOut;
    // Steps to the value being written, shared by the nested calls. Each push is matched by a pop
    // on success and on failure alike.
    std::vector<Step> mPath;
};

// Runs before a Writer exists, so a refused format costs no output. The message gives the number
// of the format asked for.
bool checkFormat(PropertyListFormat format, std::string* errorDescription) {
    if (format == PropertyListFormat::XML_v1_0) return true;
    if (errorDescription != nullptr) {
        *errorDescription = "Property list format " + std::to_string(static_cast<std::uint32_t>(format)) +
                            " is not supported; only XML (100) is written";
    }
    return false;
}

// Copies a libplist tree into Values. It borrows the nodes, so the tree has to outlive the walk
// but not the result.
class Reader {
public:
    Reader(bool lenient, std::string* error) : mLenient(lenient), mError(error) {}

    // False on failure; out stays empty for a node left out.
    bool value(plist_t node, std::optional<Value>& out) {
        switch (plist_get_node_type(node)) {
        case PLIST_STRING: {
            std::uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            // Copied by length and not up to the first zero byte. The pointer belongs to the node
            // and goes away with the tree.
            out.emplace(std::string(text != nullptr ? text : "", text != nullptr ? length : 0));
            return true;
        }
        case PLIST_UINT: {
            std::uint64_t bits = 0;
            plist_get_uint_val(node, &bits);
            // Negative integers arrive as two's complement in the unsigned bits: all 64 bits set
            // reads as -1. The range test needs the signed form.
            const auto number = static_cast<std::int64_t>(bits);
            if (number < std::numeric_limits<std::int32_t>::min() ||
                number > std::numeric_limits<std::int32_t>::max()) {
                return unsupported("the integer " + std::to_string(number) + ", wider than 32 bits", true);
            }
            out.emplace(static_cast<std::int32_t>(number));
            return true;
        }
        case PLIST_REAL: {
            double number = 0;
            plist_get_real_val(node, &number);
            // Rounds to the float that a Value holds. A number written by appendReal() is exactly
            // a float, so it comes back unchanged.
            out.emplace(static_cast<float>(number));
            return true;
        }
        case PLIST_DATE: {
            std::int32_t seconds = 0;
            std::int32_t micros = 0;
            plist_get_date_val(node, &seconds, &micros);
            // libplist keeps 32-bit seconds and answers the lowest one for any date it cannot hold.
            if (seconds == std::numeric_limits<std::int32_t>::min()) {
                return unsupported("a date outside 1932-12-13 to 2069-01-19, which libplist cannot read", true);
            }
            // Moves the count from 2001 to 1970: 0 seconds in the file becomes 978307200, and
            // micros adds the fraction.
            out.emplace(Date(kPlistEpoch + std::chrono::seconds(seconds) + std::chrono::microseconds(micros)));
            return true;
        }
        case PLIST_ARRAY: {
            Value::List list;
            const std::uint32_t size = plist_array_get_size(node);
            list.reserve(size);
            for (std::uint32_t i = 0; i < size; ++i) {
                mPath.push_back(Step{i + 1, {}});
                std::optional<Value> element;
                bool ok = value(plist_array_get_item(node, i), element);
                mPath.pop_back();
                if (!ok) return false;
                // Empty only when a lenient read left the node out. The list then closes up: 1,
                // true, 2 becomes 1, 2.
                if (element) list.push_back(std::move(*element));
            }
            out.emplace(std::move(list));
            return true;
        }
        case PLIST_DICT:
            return dictionary(node, out);
        case PLIST_BOOLEAN:
            return unsupported("a boolean");
        case PLIST_DATA:
            return unsupported("data");
        case PLIST_UID:
            return unsupported("a UID");
        default:
            return unsupported("a node of unknown type");
        }
    }

private:
    bool dictionary(plist_t node, std::optional<Value>& out) {
        Record record;
        record.reserve(plist_dict_get_size(node));
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        bool ok = true;
        while (ok) {
            char* rawKey = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter, &rawKey, &item);
            // A null item marks the end of the dictionary.
            if (item == nullptr) {
                std::free(rawKey);
                break;
            }
            std::string key = rawKey != nullptr ? rawKey : "";
            std::free(rawKey);
            // The step views the local key, so it has to be popped before the key is moved into
            // the record below.
            mPath.push_back(Step{0, key});
            std::optional<Value> element;
            ok = value(item, element);
            mPath.pop_back();
            if (ok && element) record.set(std::move(key), std::move(*element));
        }
        // The loop has no return in it, so a failed element also comes past here and the iterator
        // is released.
        std::free(iter);
        if (ok) out.emplace(std::move(record));
        return ok;
    }

    // what says why when explained, else it is a kind of node that no value kind stands for.
    bool unsupported(const std::string& what, bool explained = false) {
        // Success with out untouched is how a lenient read tells the calling list or dictionary to
        // skip the node.
        if (mLenient) return true;
        if (mError != nullptr) {
            *mError = "Property list cannot be read: " + describePlace(mPath) + " holds " + what +
                      (explained ? "" : ", which has no value kind here");
        }
        return false;
    }

    bool mLenient;
    std::string* mError;
    std::vector<Step> mPath;
};

}  // namespace

std::optional<ByteBuffer> dataFromPropertyList(const Value& plist, PropertyListFormat format,
                                               std::string* errorDescription) {
    if (!checkFormat(format, errorDescription)) return std::nullopt;
    Writer writer(errorDescription);
    if (!writer.value(plist, 0)) return std::nullopt;
    return writer.finish();
}

// Same steps as the overload for a Value, but the Records go to records(), which estimates the
// size of the whole text from the first one.
std::optional<ByteBuffer> dataFromPropertyList(const RecordList& plist, PropertyListFormat format,
                                               std::string* errorDescription) {
    if (!checkFormat(format, errorDescription)) return std::nullopt;
    Writer writer(errorDescription);
    if (!writer.records(plist)) return std::nullopt;
    return writer.finish();
}

// A strict read: the first node without a value kind fails the whole list.
std::optional<Value> propertyListFromData(std::string_view data, std::string* errorDescription) {
    return detail::parsePropertyList(data, false, errorDescription);
}

namespace detail {

std::optional<Value> parsePropertyList(std::string_view data, bool lenient, std::string* error) {
    plist_t parsed = nullptr;
    // plist_from_memory() takes a 32-bit length, and a larger size would be cut: 4294967296 would
    // become 0. Empty or oversized data skips the call, leaves parsed null and is reported as
    // malformed below.
    if (!data.empty() && data.size() <= std::numeric_limits<std::uint32_t>::max()) {
        plist_from_memory(data.data(), static_cast<std::uint32_t>(data.size()), &parsed);
    }
    // Takes over the tree at once, so every return below frees it.
    Node root(parsed);
    if (!root) {
        if (error != nullptr) *error = "Property list cannot be read: the data is not a well-formed property list";
        return std::nullopt;
    }
    std::optional<Value> out;
    if (!Reader(lenient, error).value(root.get(), out)) return std::nullopt;
    // Happens only in a lenient read whose top-level node was itself left out. The walk succeeded,
    // yet there is nothing to return, so the result is empty and error is set.
    if (!out) {
        if (error != nullptr) *error = "Property list cannot be read: its top-level value has no value kind here";
    }
    return out;
}

}  // namespace detail

}  // namespace Foundation
