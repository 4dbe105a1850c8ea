// TextScribant: delimited text, one line of quoted values per Record; the base of CSV and tab text.
#pragma once

#include <optional>
#include <string>

#include "Scribant/Scribant.h"

/// Writes each Record as its values in the Record's order, each between quotes, separated by the
/// field separator and ended by the record separator; keys are never written.
///
/// A value is written between quotes when the quote text is not empty, and otherwise when it holds
/// the field or record separator, a carriage return, a line feed or a quotation mark; quotes inside
/// a quoted value are doubled. With an empty quote text a quotation mark (0x22) serves as the quote.
///
/// Values are written as their text forms (Foundation::Value::description): numbers in their
/// shortest decimal form, dates in RFC 3339 at the offset they were recorded at, else in the local
/// time zone with its offset, lists as "(a, b)", dictionaries as "{k = v; }". Texts are converted to the encoding asked for; in ASCII or
/// ISO Latin 1 a text that cannot be converted without loss leaves its field empty. Since keys are
/// never written, a header row is a first Record holding the column labels as texts.
class SCRIBANT_EXPORT TextScribant : public Scribant {
public:
    TextScribant(std::string extension, std::optional<std::string> description, Format format,
                 std::string quote, std::string fieldSeparator, std::string recordSeparator);
    ~TextScribant() override;

    /// One field: the value's text form, quoted as the class brief says. None when value is none or
    /// the encoding is not supported. A text that cannot be converted without loss adds no bytes.
    [[nodiscard]] std::optional<Foundation::ByteBuffer> ExportTextField(const Foundation::Value* value,
                                                                        Foundation::StringEncoding encoding) const;
    /// One line: n fields, n - 1 field separators and the record separator. None when record is none
    /// or the encoding is not supported.
    [[nodiscard]] std::optional<Foundation::ByteBuffer> ExportTextRecord(const Foundation::Record* record,
                                                                         Foundation::StringEncoding encoding) const;
    /// The lines of every Record in list order (an empty list gives an empty buffer); none when the
    /// encoding is not supported, or after logging one message when memory runs out.
    [[nodiscard]] std::optional<Foundation::ByteBuffer> ExportRecords(const Foundation::RecordList& records,
                                                                      Foundation::StringEncoding encoding,
                                                                      bool flag) const override;

private:
    class FieldWriter;

    const std::string mFieldQuote;
    const std::string mFieldSeparator;
    const std::string mRecordSeparator;
};
