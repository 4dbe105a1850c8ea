// TextScribant: delimited text with quoting that keeps every value in its own field.
#include "Scribant/TextScribant.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "ByteScan.h"
#include "ExportSizing.h"
#include "MemoryGuard.h"
#include "ValueText.h"

using Foundation::ByteBuffer;
using Foundation::Record;
using Foundation::RecordList;
using Foundation::StringEncoding;
using Foundation::Value;

namespace {
// What delimited-text readers take as the quote when a format writes none of its own.
constexpr std::string_view kQuotationMark = "\"";
}  // namespace

/// Writes fields and lines in one encoding: the one place that knows the quoting and the separators.
/// The separators and the quote are converted once; the scratch texts are reused from value to value.
class TextScribant::FieldWriter {
public:
    FieldWriter(const TextScribant& scribant, StringEncoding encoding)
        : mEncoding(encoding),
          mAlwaysQuoted(!scribant.mFieldQuote.empty()),
          mQuote(mAlwaysQuoted ? std::string_view(scribant.mFieldQuote) : kQuotationMark),
          mQuoteBytes(Convert(mQuote)),
          mFieldSeparatorBytes(Convert(scribant.mFieldSeparator)),
          mRecordSeparatorBytes(Convert(scribant.mRecordSeparator)),
          mBreakers{mQuote, scribant.mFieldSeparator, scribant.mRecordSeparator, "\r", "\n"},
          mBytesInPlace(encoding == Foundation::kUTF8StringEncoding && mQuote.size() == 1 &&
                        mFieldSeparatorBytes.length() == 1 && mRecordSeparatorBytes.length() == 1) {
        for (std::string_view breaker : mBreakers) {
            if (breaker.empty()) continue;
            const auto first = static_cast<unsigned char>(breaker.front());
            if (!mStartsBreaker[first]) mBreakerFirstBytes.push_back(first);
            mStartsBreaker[first] = true;
            if (breaker.size() > 1) mBreakersOneByte = false;
        }
        // Unused places repeat a byte of the set, so that every word is compared with all five.
        mBreakerBytes.fill(mBreakerFirstBytes.front());
        std::copy(mBreakerFirstBytes.begin(), mBreakerFirstBytes.end(), mBreakerBytes.begin());
    }

    void AppendField(ByteBuffer& out, const Value& value) {
        const std::string_view text = mTexts(value);
        if (!mAlwaysQuoted && !HoldsBreaker(text)) {
            AppendText(out, text);
            return;
        }
        AppendPiece(out, mQuoteBytes);
        AppendText(out, DoubledQuotes(text));
        AppendPiece(out, mQuoteBytes);
    }

    void AppendRecord(ByteBuffer& out, const Record& record) {
        if (mBytesInPlace && AppendRecordInPlace(out, record)) return;
        std::size_t remaining = record.size();
        for (const auto& entry : record) {
            AppendField(out, entry.second);
            if (--remaining > 0) AppendPiece(out, mFieldSeparatorBytes);
        }
        AppendPiece(out, mRecordSeparatorBytes);
    }

private:
    // The line written straight into out's storage, its room made once: one-byte quote and
    // separators and UTF-8 only. False, with nothing written, for a Record whose line has no
    // bound known beforehand (lists and dictionaries).
    bool AppendRecordInPlace(ByteBuffer& out, const Record& record) {
        std::size_t most = 1;
        for (const auto& entry : record) {
            const Value& value = entry.second;
            if (const std::string* text = value.text()) {
                most += 2 * text->size() + 3;
            } else if (value.kind() == Value::Kind::List || value.kind() == Value::Kind::Dictionary) {
                return false;
            } else {
                most += 2 * scribant::detail::ValueText::kMostScalarLength + 3;
            }
        }
        std::string& bytes = out.storage();
        const std::size_t start = bytes.size();
        bytes.resize(start + most);
        char* at = bytes.data() + start;
        const char fieldSeparator = mFieldSeparatorBytes.view().front();
        std::size_t remaining = record.size();
        for (const auto& entry : record) {
            const Value& value = entry.second;
            if (const std::string* text = value.text()) {
                at = PutField(at, *text);
            } else {
                // Numbers and dates written without a temporary string; quoted as any text would be,
                // since a format's own separator may be a byte of them.
                char scalar[scribant::detail::ValueText::kMostScalarLength];
                const char* const end = mTexts.PutScalar(scalar, value);
                at = PutField(at, std::string_view(scalar, static_cast<std::size_t>(end - scalar)));
            }
            if (--remaining > 0) *at++ = fieldSeparator;
        }
        *at++ = mRecordSeparatorBytes.view().front();
        bytes.resize(static_cast<std::size_t>(at - bytes.data()));
        return true;
    }

    // Writes one field at at, which has room for twice the text and three bytes more; answers the end.
    char* PutField(char* at, std::string_view text) const {
        if (!mAlwaysQuoted && !HoldsBreaker(text)) return Put(at, text);
        const char quote = mQuote.front();
        *at++ = quote;
        ForEachPieceWithQuotesDoubled(
            text, FindQuote(text, 0), [&at](std::string_view piece) { at = Put(at, piece); },
            [&at, quote] { *at++ = quote; });
        *at++ = quote;
        return at;
    }

    static char* Put(char* at, std::string_view text) {
        std::memcpy(at, text.data(), text.size());
        return at + text.size();
    }

    ByteBuffer Convert(std::string_view text) const {
        ByteBuffer bytes;
        Foundation::appendUsingEncoding(bytes, text, mEncoding);
        return bytes;
    }

    // Quotes and separators are mostly one byte each: those go in without a call to copy them.
    static void AppendPiece(ByteBuffer& out, const ByteBuffer& piece) {
        if (piece.length() == 1) {
            out.storage().push_back(piece.view().front());
        } else {
            out.append(piece);
        }
    }

    void AppendText(ByteBuffer& out, std::string_view text) const {
        if (mEncoding == Foundation::kUTF8StringEncoding) {
            out.append(text);
        } else {
            Foundation::appendUsingEncoding(out, text, mEncoding);
        }
    }

    // Whether text holds something that would end the field or the line, or a quote.
    bool HoldsBreaker(std::string_view text) const {
        if (mBreakersOneByte) return HoldsBreakerByte(text);
        std::size_t at = 0;
        while (at < text.size()) {
            at = SkipWordsWithoutBreakers(text, at);
            const std::size_t wordEnd = std::min(at + 8, text.size());
            for (; at < wordEnd; ++at) {
                if (mStartsBreaker[static_cast<unsigned char>(text[at])] && StartsBreaker(text.substr(at))) return true;
            }
        }
        return false;
    }

    // The same when every breaker is one byte: any byte of the set is one.
    bool HoldsBreakerByte(std::string_view text) const {
        using scribant::detail::BytesEqual;
        std::size_t at = 0;
        for (; at + 8 <= text.size(); at += 8) {
            const std::uint64_t word = scribant::detail::LoadWord(text, at);
            // Any bit set means some byte of the word is in the set (only the lowest is placed exactly).
            if ((BytesEqual(word, mBreakerBytes[0]) | BytesEqual(word, mBreakerBytes[1]) |
                 BytesEqual(word, mBreakerBytes[2]) | BytesEqual(word, mBreakerBytes[3]) |
                 BytesEqual(word, mBreakerBytes[4])) != 0) {
                return true;
            }
        }
        for (; at < text.size(); ++at) {
            if (mStartsBreaker[static_cast<unsigned char>(text[at])]) return true;
        }
        return false;
    }

    bool StartsBreaker(std::string_view rest) const {
        for (std::string_view breaker : mBreakers) {
            if (!breaker.empty() && rest.starts_with(breaker)) return true;
        }
        return false;
    }

    // Skips whole words that hold no byte a breaker starts with.
    std::size_t SkipWordsWithoutBreakers(std::string_view text, std::size_t at) const {
        for (; at + 8 <= text.size(); at += 8) {
            const std::uint64_t word = scribant::detail::LoadWord(text, at);
            std::uint64_t found = 0;
            for (const unsigned char first : mBreakerFirstBytes) found |= scribant::detail::BytesEqual(word, first);
            if (found != 0) break;
        }
        return at;
    }

    std::size_t FindQuote(std::string_view text, std::size_t from) const {
        if (mQuote.size() == 1) return scribant::detail::FindByte(text, static_cast<unsigned char>(mQuote[0]), from);
        return text.find(mQuote, from);
    }

    // The one rule for a quote inside a quoted field: it is written twice. Gives put the pieces of text
    // in order and calls putQuote after each piece that ends in a quote; firstQuote is where the
    // first quote lies (npos for none).
    template <typename PutPiece, typename PutQuote>
    void ForEachPieceWithQuotesDoubled(std::string_view text, std::size_t firstQuote, PutPiece put,
                                       PutQuote putQuote) const {
        std::size_t from = 0;
        for (std::size_t found = firstQuote; found != std::string_view::npos; found = FindQuote(text, from)) {
            const std::size_t next = found + mQuote.size();
            put(text.substr(from, next - from));
            putQuote();
            from = next;
        }
        put(text.substr(from));
    }

    std::string_view DoubledQuotes(std::string_view text) {
        const std::size_t firstQuote = FindQuote(text, 0);
        if (firstQuote == std::string_view::npos) return text;
        mEscaped.clear();
        ForEachPieceWithQuotesDoubled(
            text, firstQuote, [this](std::string_view piece) { mEscaped.append(piece); },
            [this] { mEscaped.append(mQuote); });
        return mEscaped;
    }

    const StringEncoding mEncoding;
    const bool mAlwaysQuoted;
    const std::string_view mQuote;
    const ByteBuffer mQuoteBytes;
    const ByteBuffer mFieldSeparatorBytes;
    const ByteBuffer mRecordSeparatorBytes;
    const std::array<std::string_view, 5> mBreakers;
    const bool mBytesInPlace;
    std::array<bool, 256> mStartsBreaker{};
    std::vector<unsigned char> mBreakerFirstBytes;
    bool mBreakersOneByte = true;
    std::array<unsigned char, 5> mBreakerBytes{};
    scribant::detail::ValueText mTexts;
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
        FieldWriter writer(*this, encoding);
        ByteBuffer line;
        writer.AppendRecord(line, *record);
        return line;
    });
}

std::optional<ByteBuffer> TextScribant::ExportRecords(const RecordList& records, StringEncoding encoding,
                                                      bool /*flag*/) const {
    if (!Foundation::isSupportedEncoding(encoding)) return std::nullopt;
    return scribant::detail::NoneWhenMemoryRunsOut(
        [&]() -> std::optional<ByteBuffer> {
            FieldWriter writer(*this, encoding);
            ByteBuffer out;
            scribant::detail::ReserveIfPossible(
                out, scribant::detail::EstimatedLength(
                         records, {mRecordSeparator.size(), 2 * mFieldQuote.size() + mFieldSeparator.size()}));
            scribant::detail::ForEachRecord(records, [&](const Record& record) {
                writer.AppendRecord(out, record);
                return true;
            });
            return out;
        },
        "Delimited text cannot be written: memory ran out");
}
