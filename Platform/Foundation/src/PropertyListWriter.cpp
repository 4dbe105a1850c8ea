// Property lists written as XML, directly.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <ctime>
#include <new>
#include <vector>

#include "Foundation/PropertyList.h"
#include "Foundation/UTF8.h"
#include "PropertyListPlace.h"

namespace Foundation {

namespace {

using detail::describePlace;
using detail::quotedName;
using detail::Step;

// Turns a Value tree or a list of Records into XML property list text, built up in one growing
// string. Each dataFromPropertyList checks the format, creates a Writer, which puts down the
// document head at once, runs value or records, and calls finish for the tail. value and
// dictionary call each other down the tree, with the depth giving the indentation and mPath
// recording the way to the current value for error messages. The first problem stops the work:
// fail stores the description, false travels up through the callers, and the half-written text is
// dropped with the Writer.
enum CharClass : unsigned char { kPlain, kEscaped, kNotXML, kMultiByte };

// The order of the loops matters: the first marks '&', '<', '>' and the carriage return plain,
// since XML allows them as characters, and the second then overrides that.
constexpr std::array<unsigned char, 256> makeCharClasses() {
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 0x80; ++c) classes[c] = UTF8::isXMLChar(static_cast<char32_t>(c)) ? kPlain : kNotXML;
    for (int c : {'&', '<', '>', '\r'}) classes[c] = kEscaped;
    for (int c = 0x80; c < 0x100; ++c) classes[c] = kMultiByte;
    return classes;
}
constexpr std::array<unsigned char, 256> kCharClasses = makeCharClasses();

// Appends text as XML character data, or answers what in it XML 1.0 cannot carry (out then holds a
// part of it). A carriage return becomes a character reference: every XML reader turns a raw one
// into a line feed.
std::optional<std::string> appendEscaped(std::string& out, std::string_view text) {
    // Start of the run not copied yet, so that plain text goes out in blocks. For "a<b" the run
    // "a" is appended at i = 1, then "&lt;", plainFrom becomes 2, and the append after the loop
    // adds "b".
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
            // A well-formed character can still be refused, U+FFFE for example. Accepted ones just
            // lengthen the current run.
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
        // The byte at i has just failed the same tests that findNonXMLText applies, so the search
        // stops right at i and the optional it returns holds a value.
        return UTF8::findNonXMLText(text, i)->description();
    }
    out.append(text.substr(plainFrom));
    return std::nullopt;
}

// The first Records tell roughly how much each of the rest will take, but one unusual Record must not
// size the whole list: each counts for at most kLongestPlausible bytes, the guess is capped, and one
// that memory cannot meet leaves out to grow as it goes.
constexpr std::size_t kSampledRecords = 64;
constexpr std::size_t kLongestPlausible = 4096;

// Only a hint for speed: when the reservation fails, out keeps its content and capacity.
void reserveForRecords(std::string& out, std::size_t averageLength, std::size_t count) {
    constexpr std::size_t kMostReserved = std::size_t{256} << 20;
    // An eighth is added for longer Records, and the 1 keeps the divisor below from being zero. An
    // average of 800 bytes gives 901.
    const std::size_t each = averageLength * 9 / 8 + 1;
    // Dividing the cap instead of multiplying first keeps a huge count from overflowing. With 901
    // bytes each, 1,000 Records ask for 901,000 bytes.
    const std::size_t guess = count > kMostReserved / each ? kMostReserved : each * count;
    try {
        out.reserve(out.size() + guess + 64);
    } catch (const std::bad_alloc&) {
    }
}

// Fills the buffer from its end, padding with zeros up to width: 7 with width 2 becomes "07". The
// number must not be negative, as the remainders would then not map to digits; date checks the
// year before it calls this.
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
    // Both special cases come before to_chars, which would write infinity as "inf".
    if (std::isnan(number)) {
        out.append("nan");
    } else if (std::isinf(number)) {
        out.append(number > 0 ? "+infinity" : "-infinity");
    } else {
        char buffer[32];
        // 0.1f is written as 0.10000000149011612, the shortest text for the widened double. The
        // shortest form of a double takes at most 24 characters, so 32 bytes suffice.
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(number));
        out.append(buffer, ec == std::errc() ? end : buffer);
    }
}

// The longest value, -2147483648, has 11 characters and fits the buffer.
void appendInteger(std::string& out, std::int32_t number) {
    char buffer[16];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, ec == std::errc() ? end : buffer);
}

constexpr std::string_view kDocumentHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";
constexpr std::string_view kDocumentTail = "</plist>\n";

// Writes the XML directly, in libplist's layout: building a libplist tree for 100,000 Records of 12
// values takes 1.6 s or more, several times what an export may spend here.
class Writer {
public:
    // The error pointer may be null. It is kept, not copied from, so the string must outlive the
    // Writer.
    explicit Writer(std::string* error) : mError(error) { mOut.append(kDocumentHead); }

    // Writes one element with its indentation and line end. False means that fail has already
    // described the problem, so callers only pass it on.
    bool value(const Value& v, int depth) {
        mOut.append(static_cast<std::size_t>(depth), '\t');
        switch (v.kind()) {
        case Value::Kind::Text: {
            mOut.append("<string>");
            // Part of the text may already be in mOut here, which does no harm because a failed
            // Writer is never finished.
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
                // List items are numbered from 1 in the path; dictionary entries carry 0 and their
                // key instead.
                mPath.push_back(Step{++item, {}});
                const bool ok = value(element, depth + 1);
                // Popped before ok is looked at, so pushes and pops balance on failure too. The
                // message was built deeper down, while the step was still in place.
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

    // Gives the layout that value would give a list of dictionaries at depth 0, without needing a
    // Value around each Record. It writes the single tab itself because dictionary expects the
    // indentation to be there.
    bool records(const RecordList& list) {
        if (list.empty()) {
            mOut.append("<array/>\n");
            return true;
        }
        mOut.append("<array>\n");
        std::size_t item = 0;
        std::size_t sampledLength = 0;
        for (const Record& record : list) {
            const std::size_t before = mOut.size();
            mPath.push_back(Step{++item, {}});
            mOut.push_back('\t');
            const bool ok = dictionary(record, 1);
            mPath.pop_back();
            if (!ok) return false;
            // A Record of 1 MB counts as 4096 bytes here, so it cannot push the average beyond
            // that.
            if (item <= kSampledRecords) sampledLength += std::min(mOut.size() - before, kLongestPlausible);
            // Happens once, right after the 64th Record: a list of 1,000 reserves for the other
            // 936, and a shorter list than 64 never reserves.
            if (item == kSampledRecords) reserveForRecords(mOut, sampledLength / item, list.size() - item);
        }
        mOut.append("</array>\n");
        return true;
    }

    // Moves the text out, so it is to be called once, as the last step, and only after value or
    // records has answered true.
    ByteBuffer finish() {
        mOut.append(kDocumentTail);
        return ByteBuffer(std::move(mOut));
    }

private:
    // Written after the indentation.
    bool dictionary(const Record& record, int depth) {
        if (record.empty()) {
            mOut.append("<dict/>\n");
            return true;
        }
        mOut.append("<dict>\n");
        for (const auto& [key, element] : record) {
            mOut.append(static_cast<std::size_t>(depth + 1), '\t');
            mOut.append("<key>");
            // The key is not in mPath yet, so the message names it separately and uses the path
            // for the dictionary around it. An empty path means the top-level dictionary, which
            // gets no "in" part.
            if (auto problem = appendEscaped(mOut, key)) {
                std::string where = "the key " + quotedName(key);
                if (!mPath.empty()) where += " in " + describePlace(mPath);
                return fail(where + " holds " + *problem);
            }
            mOut.append("</key>\n");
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
        // floor rounds towards the past, also before 1970: half a second before the epoch becomes
        // -1, which is 23:59:59 on 31 December 1969, where a plain cast would give 0.
        const std::int64_t unixSeconds = floor<seconds>(instant).time_since_epoch().count();
        const auto t = static_cast<std::time_t>(unixSeconds);
        std::tm fields{};
        // gmtime_r answers null when the year does not fit its field. tm_year counts from 1900,
        // and tm_mon below from 0, hence the additions.
        if (gmtime_r(&t, &fields) == nullptr || fields.tm_year + 1900 < 1 || fields.tm_year + 1900 > 9999) {
            return fail(describePlace(mPath) + " holds a date outside the years 1 to 9999");
        }
        mOut.append("<date>");
        // The year 987 is written as 0987, giving for example 0987-01-05T03:04:05Z.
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

    // Answers false so that callers can return its result directly.
    bool fail(std::string description) {
        if (mError != nullptr) *mError = "Property list cannot be written as XML: " + description;
        return false;
    }

    std::string* mError;
    std::string mOut;
    // Empty while the root is written; each step is pushed just before its element and popped just
    // after.
    std::vector<Step> mPath;
};

// Runs before a Writer exists, so a refused format costs no conversion work.
bool checkFormat(PropertyListFormat format, std::string* errorDescription) {
    if (format == PropertyListFormat::XML_v1_0) return true;
    if (errorDescription != nullptr) {
        *errorDescription = "Property list format " + std::to_string(static_cast<std::uint32_t>(format)) +
                            " is not supported; only XML (100) is written";
    }
    return false;
}

}  // namespace

// errorDescription may be null and is left untouched on success.
std::optional<ByteBuffer> dataFromPropertyList(const Value& plist, PropertyListFormat format,
                                               std::string* errorDescription) {
    if (!checkFormat(format, errorDescription)) return std::nullopt;
    Writer writer(errorDescription);
    if (!writer.value(plist, 0)) return std::nullopt;
    return writer.finish();
}

std::optional<ByteBuffer> dataFromPropertyList(const RecordList& plist, PropertyListFormat format,
                                               std::string* errorDescription) {
    if (!checkFormat(format, errorDescription)) return std::nullopt;
    Writer writer(errorDescription);
    if (!writer.records(plist)) return std::nullopt;
    return writer.finish();
}

}  // namespace Foundation
