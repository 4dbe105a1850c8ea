// TextScribant: delimited text with quoting that keeps every value in its own field.
#include "Scribant/TextScribant.h"

#include <array>
#include <string_view>

#include "ExportSizing.h"
#include "MemoryGuard.h"

using Foundation::ByteBuffer;
using Foundation::Record;
using Foundation::RecordList;
using Foundation::StringEncoding;
using Foundation::Value;

namespace {
// What delimited-text readers take as the quote when a format writes none of its own.
constexpr std::string_view kQuotationMark = "\"";
}  // namespace

/// Writes fields and separators in one encoding. The separators and the quote are converted once;
/// the scratch texts are reused from value to value.
class TextScribant::FieldWriter {
public:
    FieldWriter(const TextScribant& scribant, StringEncoding encoding)
        : mEncoding(encoding),
          mAlwaysQuoted(!scribant.mFieldQuote.empty()),
          mQuote(mAlwaysQuoted ? std::string_view(scribant.mFieldQuote) : kQuotationMark),
          mQuoteBytes(Convert(mQuote)),
          mFieldSeparatorBytes(Convert(scribant.mFieldSeparator)),
          mRecordSeparatorBytes(Convert(scribant.mRecordSeparator)),
          mBreakers{mQuote, scribant.mFieldSeparator, scribant.mRecordSeparator, "\r", "\n"} {
        for (std::string_view breaker : mBreakers) {
            if (!breaker.empty()) mStartsBreaker[static_cast<unsigned char>(breaker.front())] = true;
        }
    }

    void AppendField(ByteBuffer& out, const Value& value) {
        std::string_view text;
        if (const std::string* own = value.text()) {
            text = *own;
        } else {
            mText.clear();
            value.appendDescription(mText);
            text = mText;
        }
        if (!mAlwaysQuoted && !HoldsBreaker(text)) {
            Foundation::appendUsingEncoding(out, text, mEncoding);
            return;
        }
        out.append(mQuoteBytes);
        Foundation::appendUsingEncoding(out, DoubledQuotes(text), mEncoding);
        out.append(mQuoteBytes);
    }

    void AppendRecord(ByteBuffer& out, const Record& record) {
        std::size_t remaining = record.size();
        for (const auto& entry : record) {
            AppendField(out, entry.second);
            if (--remaining > 0) out.append(mFieldSeparatorBytes);
        }
        out.append(mRecordSeparatorBytes);
    }

private:
    ByteBuffer Convert(std::string_view text) const {
        ByteBuffer bytes;
        Foundation::appendUsingEncoding(bytes, text, mEncoding);
        return bytes;
    }

    // Whether text holds something that would end the field or the line, or a quote.
    bool HoldsBreaker(std::string_view text) const {
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (!mStartsBreaker[static_cast<unsigned char>(text[i])]) continue;
            const std::string_view rest = text.substr(i);
            for (std::string_view breaker : mBreakers) {
                if (!breaker.empty() && rest.starts_with(breaker)) return true;
            }
        }
        return false;
    }

    std::string_view DoubledQuotes(std::string_view text) {
        std::size_t found = text.find(mQuote);
        if (found == std::string_view::npos) return text;
        mEscaped.clear();
        std::size_t from = 0;
        while (found != std::string_view::npos) {
            found += mQuote.size();
            mEscaped.append(text, from, found - from);
            mEscaped.append(mQuote);
            from = found;
            found = text.find(mQuote, from);
        }
        mEscaped.append(text, from);
        return mEscaped;
    }

    const StringEncoding mEncoding;
    const bool mAlwaysQuoted;
    const std::string_view mQuote;
    const ByteBuffer mQuoteBytes;
    const ByteBuffer mFieldSeparatorBytes;
    const ByteBuffer mRecordSeparatorBytes;
    const std::array<std::string_view, 5> mBreakers;
    std::array<bool, 256> mStartsBreaker{};
    std::string mText;
    std::string mEscaped;
};

TextScribant::TextScribant(std::string extension, std::optional<std::string> description, Format format,
                           std::string quote, std::string fieldSeparator, std::string recordSeparator)
    : Scribant(std::move(extension), std::move(description), format),
      mFieldQuote(std::move(quote)),
      mFieldSeparator(std::move(fieldSeparator)),
      mRecordSeparator(std::move(recordSeparator)) {}

TextScribant::~TextScribant() = default;

std::optional<ByteBuffer> TextScribant::ExportTextField(const Value* value, StringEncoding encoding) const {
    if (value == nullptr || !Foundation::isSupportedEncoding(encoding)) return std::nullopt;
    return scribant::detail::NoneWhenMemoryRunsOut([&]() -> std::optional<ByteBuffer> {
        FieldWriter writer(*this, encoding);
        ByteBuffer field;
        writer.AppendField(field, *value);
        return field;
    });
}

std::optional<ByteBuffer> TextScribant::ExportTextRecord(const Record* record, StringEncoding encoding) const {
    if (record == nullptr || !Foundation::isSupportedEncoding(encoding)) return std::nullopt;
    return scribant::detail::NoneWhenMemoryRunsOut([&]() -> std::optional<ByteBuffer> {
        const std::optional<ByteBuffer> separator = Foundation::dataUsingEncoding(mFieldSeparator, encoding);
        ByteBuffer line;
        std::size_t remaining = record->size();
        for (const auto& entry : *record) {
            if (std::optional<ByteBuffer> field = ExportTextField(&entry.second, encoding)) line.append(*field);
            if (--remaining > 0 && separator) line.append(*separator);
        }
        if (std::optional<ByteBuffer> end = Foundation::dataUsingEncoding(mRecordSeparator, encoding)) line.append(*end);
        return line;
    });
}

std::optional<ByteBuffer> TextScribant::ExportRecords(const RecordList& records, StringEncoding encoding,
                                                      bool /*flag*/) const {
    if (!Foundation::isSupportedEncoding(encoding)) return std::nullopt;
    return scribant::detail::NoneWhenMemoryRunsOut([&]() -> std::optional<ByteBuffer> {
        // Writes straight into the output; the same bytes as the lines of ExportTextRecord.
        FieldWriter writer(*this, encoding);
        ByteBuffer out;
        out.reserve(scribant::detail::EstimatedLength(
            records, {mRecordSeparator.size(), 2 * mFieldQuote.size() + mFieldSeparator.size()}));
        for (const Record& record : records) writer.AppendRecord(out, record);
        return out;
    });
}
