// XHTMLScribant: the XHTML table exporter and its prologue and epilogue resources.
#include "Scribant/XHTMLScribant.h"

#include <string_view>

#include "ExportSizing.h"
#include "Foundation/Bundle.h"
#include "Foundation/FileManager.h"
#include "MemoryGuard.h"

using Foundation::ByteBuffer;
using Foundation::Record;
using Foundation::RecordList;
using Foundation::StringEncoding;
using Foundation::Value;

namespace {
constexpr std::string_view kTableStart = "<table>\n";
constexpr std::string_view kRowStart = "\t<tr>\n";
constexpr std::string_view kCellStart = "\t\t<td>";
constexpr std::string_view kCellEnd = "</td>\n";
constexpr std::string_view kRowEnd = "\t</tr>\n";
constexpr std::string_view kTableEnd = "</table>\n";

constexpr bool IsMarkup(char c) { return c == '&' || c == '<' || c == '>'; }

void AppendMarkup(ByteBuffer& out, std::string_view markup, StringEncoding encoding) {
    Foundation::appendUsingEncoding(out, markup, encoding);
}
}  // namespace

/// Writes rows and cells in one encoding. The markup is converted once; the scratch texts are
/// reused from value to value.
class XHTMLScribant::TableWriter {
public:
    explicit TableWriter(StringEncoding encoding)
        : mEncoding(encoding),
          mTableStart(Convert(kTableStart)),
          mRowStart(Convert(kRowStart)),
          mCellStart(Convert(kCellStart)),
          mCellEnd(Convert(kCellEnd)),
          mRowEnd(Convert(kRowEnd)),
          mTableEnd(Convert(kTableEnd)) {}

    void AppendCell(ByteBuffer& out, const Value& value) {
        std::string_view text;
        if (const std::string* own = value.text()) {
            text = *own;
        } else {
            mText.clear();
            value.appendDescription(mText);
            text = mText;
        }
        out.append(mCellStart);
        Foundation::appendUsingEncoding(out, Escaped(text), mEncoding);
        out.append(mCellEnd);
    }

    void AppendRow(ByteBuffer& out, const Record& record) {
        out.append(mRowStart);
        for (const auto& entry : record) AppendCell(out, entry.second);
        out.append(mRowEnd);
    }

    void AppendTable(ByteBuffer& out, const RecordList& records) {
        out.append(mTableStart);
        for (const Record& record : records) AppendRow(out, record);
        out.append(mTableEnd);
    }

private:
    ByteBuffer Convert(std::string_view text) const {
        ByteBuffer bytes;
        Foundation::appendUsingEncoding(bytes, text, mEncoding);
        return bytes;
    }

    // The text with & < > as entities, so that a value shows as text and never as markup.
    std::string_view Escaped(std::string_view text) {
        std::size_t i = 0;
        while (i < text.size() && !IsMarkup(text[i])) ++i;
        if (i == text.size()) return text;
        mEscaped.assign(text.substr(0, i));
        for (; i < text.size(); ++i) {
            switch (text[i]) {
                case '&': mEscaped.append("&amp;"); break;
                case '<': mEscaped.append("&lt;"); break;
                case '>': mEscaped.append("&gt;"); break;
                default: mEscaped.push_back(text[i]); break;
            }
        }
        return mEscaped;
    }

    const StringEncoding mEncoding;
    const ByteBuffer mTableStart;
    const ByteBuffer mRowStart;
    const ByteBuffer mCellStart;
    const ByteBuffer mCellEnd;
    const ByteBuffer mRowEnd;
    const ByteBuffer mTableEnd;
    std::string mText;
    std::string mEscaped;
};

XHTMLScribant::XHTMLScribant()
    : Scribant("html", GetLocalizedStringForKey("XHTMLDescriptionKey", "Scribant"), kFormatXHTML) {}

XHTMLScribant::~XHTMLScribant() = default;

std::optional<ByteBuffer> XHTMLScribant::ExportHTMLTableField(const Value* value, StringEncoding encoding) const {
    if (value == nullptr || !Foundation::isSupportedEncoding(encoding)) return std::nullopt;
    return scribant::detail::NoneWhenMemoryRunsOut([&]() -> std::optional<ByteBuffer> {
        TableWriter writer(encoding);
        ByteBuffer cell;
        writer.AppendCell(cell, *value);
        return cell;
    });
}

std::optional<ByteBuffer> XHTMLScribant::ExportHTMLTableRecord(const Record* record, StringEncoding encoding) const {
    if (record == nullptr || !Foundation::isSupportedEncoding(encoding)) return std::nullopt;
    return scribant::detail::NoneWhenMemoryRunsOut([&]() -> std::optional<ByteBuffer> {
        ByteBuffer row;
        AppendMarkup(row, kRowStart, encoding);
        for (const auto& entry : *record) {
            if (std::optional<ByteBuffer> cell = ExportHTMLTableField(&entry.second, encoding)) row.append(*cell);
        }
        AppendMarkup(row, kRowEnd, encoding);
        return row;
    });
}

std::optional<ByteBuffer> XHTMLScribant::ExportHTMLTable(const RecordList& records, StringEncoding encoding) const {
    if (!Foundation::isSupportedEncoding(encoding)) return std::nullopt;
    return scribant::detail::NoneWhenMemoryRunsOut([&]() -> std::optional<ByteBuffer> {
        ByteBuffer table;
        AppendMarkup(table, kTableStart, encoding);
        for (const Record& record : records) {
            if (std::optional<ByteBuffer> row = ExportHTMLTableRecord(&record, encoding)) table.append(*row);
        }
        AppendMarkup(table, kTableEnd, encoding);
        return table;
    });
}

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
    return scribant::detail::NoneWhenMemoryRunsOut([&]() -> std::optional<ByteBuffer> {
        // The resources are read afresh at every export, so an edited file shows in the next one.
        const std::optional<ByteBuffer> prologue = ExportHTMLPrologue();
        const std::optional<ByteBuffer> epilogue = ExportHTMLEpilogue();
        ByteBuffer out;
        out.reserve((prologue ? prologue->length() : 0) + (epilogue ? epilogue->length() : 0) +
                    kTableStart.size() + kTableEnd.size() +
                    scribant::detail::EstimatedLength(records, {kRowStart.size() + kRowEnd.size(),
                                                                kCellStart.size() + kCellEnd.size()}));
        if (prologue) out.append(*prologue);
        // Writes the table straight into the output; the same bytes as ExportHTMLTable.
        TableWriter writer(encoding);
        writer.AppendTable(out, records);
        if (epilogue) out.append(*epilogue);
        return out;
    });
}
