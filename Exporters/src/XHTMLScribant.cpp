// XHTMLScribant: the XHTML table exporter and its prologue and epilogue resources.
#include "Scribant/XHTMLScribant.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "ByteScan.h"
#include "ExportSizing.h"
#include "Foundation/Bundle.h"
#include "Foundation/FileManager.h"
#include "Foundation/Log.h"
#include "Foundation/UTF8.h"
#include "MemoryGuard.h"
#include "ValueText.h"

using Foundation::ByteBuffer;
using Foundation::Record;
using Foundation::RecordList;
using Foundation::StringEncoding;
using Foundation::Value;
using Foundation::UTF8::NonXMLText;

namespace {
// Tabs and line feeds are part of the markup: one tab before a row, two before a cell. TableLength
// counts these same constants, so a change here carries over to the estimate.
constexpr std::string_view kTableStart = "<table>\n";
constexpr std::string_view kRowStart = "\t<tr>\n";
constexpr std::string_view kCellStart = "\t\t<td>";
constexpr std::string_view kCellEnd = "</td>\n";
constexpr std::string_view kRowEnd = "\t</tr>\n";
constexpr std::string_view kTableEnd = "</table>\n";
constexpr std::string_view kFailure = "XHTML table cannot be written: ";
constexpr std::string_view kOutOfMemory = "XHTML table cannot be written: memory ran out";

// Counts 17 bytes for the table's own tags and gives the estimate 13 bytes of markup per row and
// 12 per cell. These are lengths before conversion, so an encoding with wider characters can need
// more. That does no harm, since the result only guides a reservation and the buffer still grows.
std::size_t TableLength(const RecordList& records) {
    return kTableStart.size() + kTableEnd.size() +
           scribant::detail::EstimatedLength(records, {kRowStart.size() + kRowEnd.size(),
                                                       kCellStart.size() + kCellEnd.size()});
}

// What each byte of a text asks of character data.
enum ByteClass : unsigned char { kPlain, kEntity, kNotXML, kNonASCII };

// Fills the table from wide ranges to single exceptions, and the order matters: tab, line feed and
// carriage return lie below 0x20 and must be set after that range, or they would be refused as not
// XML.
constexpr std::array<unsigned char, 256> MakeByteClasses() {
    // Zero is kPlain, so printable ASCII needs no assignment of its own.
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 0x20; ++c) classes[c] = kNotXML;
    classes['\t'] = kPlain;
    classes['\n'] = kPlain;
    for (int c : {'&', '<', '>', '\r'}) classes[c] = kEntity;
    classes[0x7F] = kPlain;
    for (int c = 0x80; c < 0x100; ++c) classes[c] = kNonASCII;
    return classes;
}
constexpr std::array<unsigned char, 256> kByteClasses = MakeByteClasses();

// Called only for bytes classed kEntity, so the default case stands for the carriage return alone.
// A further byte to escape needs a case here, the class in MakeByteClasses and a stop in
// SkipPlainWords.
constexpr std::string_view Entity(char c) {
    switch (c) {
        case '&': return "&amp;";
        case '<': return "&lt;";
        case '>': return "&gt;";
        default: return "&#13;";  // an XML reader turns a raw carriage return into a line feed
    }
}

// Skips whole words of ASCII that need nothing: no control character, no & < > and nothing above 0x7F.
std::size_t SkipPlainWords(std::string_view text, std::size_t at) {
    using namespace scribant::detail;
    // A tail shorter than eight bytes is never loaded as a word; the caller goes through it byte
    // by byte.
    for (; at + 8 <= text.size(); at += 8) {
        const std::uint64_t word = LoadWord(text, at);
        // '<' and '>' differ in one bit only: with it set, both read as '>'.
        const std::uint64_t stops = (word & kHighBits) | ControlBytes(word) | BytesEqual(word, '&') |
                                    BytesEqual(word | (kOnes * 0x02), '>');
        // Stopping too early costs only time, because the caller looks at each byte again. Missing
        // a stop would let a byte through unescaped. The bit set for the last test turns 0x3C into
        // 0x3E, and no byte other than these two gives that value.
        if (stops != 0) break;
    }
    return at;
}

// Appends text as XML character data, or answers the first thing in it that XML 1.0 cannot carry
// (out then holds a part of it).
std::optional<NonXMLText> AppendCharacterData(std::string& out, std::string_view text) {
    // Start of the run not yet written. Bytes that need no change are only passed over, then
    // copied in one piece at the next entity or at the end. For "a<b" the loop writes "a" and
    // "&lt;" and moves this to 2, and the last append adds "b".
    std::size_t plainFrom = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        at = SkipPlainWords(text, at);
        // The word that stopped the skip, byte by byte.
        const std::size_t wordEnd = std::min(at + 8, text.size());
        while (at < wordEnd && kByteClasses[static_cast<unsigned char>(text[at])] == kPlain) ++at;
        // Nothing in this word needs work, or the skip has already reached the end of the text.
        // Going on here also keeps the switch from reading past the end.
        if (at == wordEnd) continue;
        switch (kByteClasses[static_cast<unsigned char>(text[at])]) {
            case kEntity:
                out.append(text.substr(plainFrom, at - plainFrom));
                out.append(Entity(text[at]));
                plainFrom = ++at;
                continue;
            case kNonASCII: {
                const Foundation::UTF8::Decoded decoded = Foundation::UTF8::decode(text, at);
                if (decoded.wellFormed && Foundation::UTF8::isXMLChar(decoded.codePoint)) {
                    // The character stays in the pending run and is copied unchanged. The step may
                    // go past wordEnd, which is worked out again on the next round.
                    at += decoded.length;
                    continue;
                }
                break;
            }
            default:
                break;
        }
        // Reached for a control character that XML excludes, for ill-formed UTF-8 and for a code
        // point that is no XML character. All before this position has been accepted, so the
        // search starts here.
        return Foundation::UTF8::findNonXMLText(text, at);
    }
    out.append(text.substr(plainFrom));
    return std::nullopt;
}

// A key as a message shows it.
std::string QuotedKey(std::string_view key) {
    std::string out = "\"";
    for (char c : key) {
        // The backslash is escaped as well as the quote, so the key's end stays clear in the
        // message: a"b shows as "a\"b".
        if (c == '"' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}
}  // namespace

/// Writes tables, rows and cells in one encoding: the one place that knows the markup. The markup is
/// converted once; the scratch texts are reused from value to value.
class XHTMLScribant::TableWriter {
public:
    /// A cell's text that the document cannot carry, and the key it stands under.
    struct Fault {
        // A view into the Record's own key, so a Fault must not outlive the Records being written.
        std::string_view key;
        NonXMLText what;
    };

    explicit TableWriter(StringEncoding encoding)
        : mEncoding(encoding),
          mTableStart(Convert(kTableStart)),
          mRowStart(Convert(kRowStart)),
          mCellStart(Convert(kCellStart)),
          mCellEnd(Convert(kCellEnd)),
          mRowEnd(Convert(kRowEnd)),
          mTableEnd(Convert(kTableEnd)) {}

    /// None, or what in the value's text form XML 1.0 cannot carry (out then holds a part of the cell).
    [[nodiscard]] std::optional<NonXMLText> AppendCell(ByteBuffer& out, const Value& value) {
        // May point into the scratch text of mTexts, so it has to be used up before the next value
        // is asked for.
        const std::string_view text = mTexts(value);
        out.append(mCellStart);
        if (mEncoding == Foundation::kUTF8StringEncoding) {
            if (auto fault = AppendCharacterData(out.storage(), text)) return fault;
        } else {
            // Other encodings are escaped first and converted afterwards, so that the entities are
            // converted together with the text around them.
            mEscaped.clear();
            if (auto fault = AppendCharacterData(mEscaped, text)) return fault;
            Foundation::appendUsingEncoding(out, mEscaped, mEncoding);
        }
        out.append(mCellEnd);
        return std::nullopt;
    }

    // Cells follow the order of the Record's entries and carry no column names. Rows are not
    // matched to each other: a Record with fewer entries gives a shorter row, and an empty one a
    // row without cells. The first fault ends the row, and the key is added here because
    // AppendCell sees only the value.
    [[nodiscard]] std::optional<Fault> AppendRow(ByteBuffer& out, const Record& record) {
        out.append(mRowStart);
        for (const auto& [key, value] : record) {
            if (auto what = AppendCell(out, value)) return Fault{key, *what};
        }
        out.append(mRowEnd);
        return std::nullopt;
    }

    /// False, with error set to the export's one message, when a text cannot stand in the document.
    [[nodiscard]] bool AppendTable(ByteBuffer& out, const RecordList& records, std::string* error) {
        out.append(mTableStart);
        std::size_t item = 0;
        std::optional<Fault> fault;
        const bool written = scribant::detail::ForEachRecord(records, [&](const Record& record) {
            // Counted before the row is written, so the message numbers items from one: a fault in
            // records[2] is reported as item 3.
            ++item;
            fault = AppendRow(out, record);
            // Answering false ends the walk at once, which leaves fault and item describing the
            // Record that failed.
            return !fault;
        });
        if (!written) {
            if (error != nullptr) {
                *error = std::string(kFailure) + "the value of " + QuotedKey(fault->key) + " in item " +
                         std::to_string(item) + " holds " + fault->what.description();
            }
            // The table's beginning stays in out without its end tag, so the caller must discard
            // the buffer.
            return false;
        }
        out.append(mTableEnd);
        return true;
    }

private:
    ByteBuffer Convert(std::string_view text) const {
        ByteBuffer bytes;
        Foundation::appendUsingEncoding(bytes, text, mEncoding);
        return bytes;
    }

    // Must stay declared before the markup buffers: members are initialized in order of
    // declaration, and Convert reads the encoding for each of them.
    const StringEncoding mEncoding;
    const ByteBuffer mTableStart;
    const ByteBuffer mRowStart;
    const ByteBuffer mCellStart;
    const ByteBuffer mCellEnd;
    const ByteBuffer mRowEnd;
    const ByteBuffer mTableEnd;
    // This and mEscaped change with every cell, so a writer cannot be shared between exports
    // running at the same time.
    scribant::detail::ValueText mTexts;
    std::string mEscaped;
};

// The extension also picks the resource files, since ExportHTMLLogue looks them up by
// GetExtension.
XHTMLScribant::XHTMLScribant()
    : Scribant("html", GetLocalizedStringForKey("XHTMLDescriptionKey", "Scribant"), kFormatXHTML) {}

XHTMLScribant::~XHTMLScribant() = default;

std::optional<ByteBuffer> XHTMLScribant::ExportHTMLTableField(const Value* value, StringEncoding encoding) const {
    if (value == nullptr || !Foundation::isSupportedEncoding(encoding)) return std::nullopt;
    return scribant::detail::NoneWhenMemoryRunsOut([&]() -> std::optional<ByteBuffer> {
        TableWriter writer(encoding);
        ByteBuffer cell;
        // A value here means failure. The partly written cell is dropped and, unlike in
        // ExportHTMLTable, nothing is logged.
        if (writer.AppendCell(cell, *value)) return std::nullopt;
        return cell;
    });
}

std::optional<ByteBuffer> XHTMLScribant::ExportHTMLTableRecord(const Record* record, StringEncoding encoding) const {
    if (record == nullptr || !Foundation::isSupportedEncoding(encoding)) return std::nullopt;
    return scribant::detail::NoneWhenMemoryRunsOut([&]() -> std::optional<ByteBuffer> {
        TableWriter writer(encoding);
        ByteBuffer row;
        if (writer.AppendRow(row, *record)) return std::nullopt;
        return row;
    });
}

// Gives the table element alone, without prologue and epilogue. An empty list still gives the
// opening and closing table tags.
std::optional<ByteBuffer> XHTMLScribant::ExportHTMLTable(const RecordList& records, StringEncoding encoding) const {
    if (!Foundation::isSupportedEncoding(encoding)) return std::nullopt;
    return scribant::detail::NoneWhenMemoryRunsOut(
        [&]() -> std::optional<ByteBuffer> {
            TableWriter writer(encoding);
            ByteBuffer table;
            scribant::detail::ReserveIfPossible(table, TableLength(records));
            std::string error;
            if (!writer.AppendTable(table, records, &error)) {
                Foundation::Log(error);
                return std::nullopt;
            }
            return table;
        },
        kOutOfMemory);
}

// Joins the prefix to "logue", so "pro" asks the bundle for the resource "prologue" with the
// extension "html". A missing bundle, resource or readable file each gives none, and ExportRecords
// then leaves that part out instead of failing.
std::optional<ByteBuffer> XHTMLScribant::ExportHTMLLogue(const std::string& prefix) const {
    const Foundation::Bundle* bundle = GetBundle();
    if (bundle == nullptr) return std::nullopt;
    const std::optional<std::filesystem::path> path = bundle->pathForResource(prefix + "logue", GetExtension());
    if (!path) return std::nullopt;
    const Foundation::FileManager& files = Foundation::FileManager::defaultManager();
    if (!files.fileExistsAtPath(*path) || !files.isReadableFileAtPath(*path)) return std::nullopt;
    return files.contentsAtPath(*path);
}

std::optional<ByteBuffer> XHTMLScribant::ExportHTMLPrologue() const { return ExportHTMLLogue("pro"); }

std::optional<ByteBuffer> XHTMLScribant::ExportHTMLEpilogue() const { return ExportHTMLLogue("epi"); }

std::optional<ByteBuffer> XHTMLScribant::ExportRecords(const RecordList& records, StringEncoding encoding,
                                                       bool /*flag*/) const {
    if (!Foundation::isSupportedEncoding(encoding)) return std::nullopt;
    return scribant::detail::NoneWhenMemoryRunsOut(
        [&]() -> std::optional<ByteBuffer> {
            // The resources are read afresh at every export, so an edited file shows in the next one.
            const std::optional<ByteBuffer> prologue = ExportHTMLPrologue();
            const std::optional<ByteBuffer> epilogue = ExportHTMLEpilogue();
            ByteBuffer out;
            const std::size_t resources = (prologue ? prologue->length() : 0) + (epilogue ? epilogue->length() : 0);
            scribant::detail::ReserveIfPossible(out, resources + TableLength(records));
            // The resource bytes go in as they were read; the encoding applies only to the table.
            if (prologue) out.append(*prologue);
            TableWriter writer(encoding);
            std::string error;
            // One text that XML cannot carry gives up the whole document, including the prologue
            // already in out.
            if (!writer.AppendTable(out, records, &error)) {
                Foundation::Log(error);
                return std::nullopt;
            }
            if (epilogue) out.append(*epilogue);
            return out;
        },
        kOutOfMemory);
}
