// XHTMLScribant: one XHTML table of the Record list, between the library's prologue and epilogue files.
#pragma once

#include <optional>
#include <string>

#include "Scribant/Scribant.h"

/// "html", kFormatXHTML. Each Record becomes a row of td cells holding its values' text forms (as
/// TextScribant writes them: dates in RFC 3339 at their recorded offsets) with & < > written as
/// character entities and a carriage return as "&#13;"; the prologue and epilogue resources are
/// copied unchanged before and after the table, read afresh at every export. The cells are in the
/// encoding asked for, but the prologue declares UTF-8: ask for Foundation::kUTF8StringEncoding. A
/// header row is a first Record holding the labels; the prologue's style shows the first row bold.
///
/// The table is well-formed XML or is not written: a text form holding a character that XML 1.0
/// cannot carry (C0 controls other than tab, LF and CR; U+FFFE, U+FFFF) or bytes that are not UTF-8
/// makes every operation answer none. The whole-list operations then log one message naming the
/// character, the key and the item ("... the value of \"CommentsKey\" in item 3 holds U+0001, which
/// XML 1.0 cannot carry", items counted from 1).
class SCRIBANT_EXPORT XHTMLScribant : public Scribant {
public:
    XHTMLScribant();
    ~XHTMLScribant() override;

    /// "\t\t<td>", the escaped text form, "</td>\n". None when value is none, the encoding is not
    /// supported or the text cannot stand in XML; a text that cannot be converted without loss adds
    /// no bytes.
    [[nodiscard]] std::optional<Foundation::ByteBuffer> ExportHTMLTableField(const Foundation::Value* value,
                                                                             Foundation::StringEncoding encoding) const;
    /// "\t<tr>\n", one cell per value, "\t</tr>\n". None when record is none, the encoding is not
    /// supported or a text cannot stand in XML.
    [[nodiscard]] std::optional<Foundation::ByteBuffer> ExportHTMLTableRecord(
        const Foundation::Record* record, Foundation::StringEncoding encoding) const;
    /// "<table>\n", one row per Record, "</table>\n". None when the encoding is not supported, or
    /// after logging, when a text cannot stand in XML or memory runs out.
    [[nodiscard]] std::optional<Foundation::ByteBuffer> ExportHTMLTable(const Foundation::RecordList& records,
                                                                        Foundation::StringEncoding encoding) const;
    /// The bytes of the library's resource prefix + "logue" of type GetExtension(), unconverted; none
    /// when the bundle or the file is not found, or the file is not readable or cannot be read.
    [[nodiscard]] std::optional<Foundation::ByteBuffer> ExportHTMLLogue(const std::string& prefix) const;
    [[nodiscard]] std::optional<Foundation::ByteBuffer> ExportHTMLPrologue() const;
    [[nodiscard]] std::optional<Foundation::ByteBuffer> ExportHTMLEpilogue() const;

    /// Prologue (when found), table, epilogue (when found); none when the encoding is not supported,
    /// or after logging, as for ExportHTMLTable.
    [[nodiscard]] std::optional<Foundation::ByteBuffer> ExportRecords(const Foundation::RecordList& records,
                                                                      Foundation::StringEncoding encoding,
                                                                      bool flag) const override;

private:
    class TableWriter;
};
