// JSONScribant: the Record list as one JSON array of objects, keys and values in Record order.
#pragma once

#include <optional>

#include "Scribant/Scribant.h"

/// "json", kFormatJSON. Texts become strings, integers and floats numbers (their text forms; NaN and
/// the infinities null), dates strings in their RFC 3339 text form, lists arrays and dictionaries
/// objects. Layout: "[\n", the objects separated by ",\n", "\n]\n"; an empty list gives "[]\n".
/// Each object carries its keys: a header row is not needed, and a first Record of labels would be
/// one more object.
///
/// Encoding 4 writes UTF-8; 1 (ASCII) and 5 (ISO Latin 1) write every character above U+007F as a
/// \u escape, so the bytes are ASCII and read as the same JSON in all three; other codes give none.
/// A text or key that is not valid UTF-8 fails the operation: none, after one log message naming the
/// byte and where it stands ("the value of \"TitleKey\" in item 3", items counted from 1).
class SCRIBANT_EXPORT JSONScribant : public Scribant {
public:
    JSONScribant();
    ~JSONScribant() override;

    /// One value as JSON, as it stands inside an object. None when value is none, the encoding is not
    /// supported or a text in it is not valid UTF-8 (logged).
    std::optional<Foundation::ByteBuffer> ExportJSONValue(const Foundation::Value* value,
                                                          Foundation::StringEncoding encoding) const;
    /// One Record as a JSON object, the bytes it has inside the whole list. None when record is none,
    /// the encoding is not supported or a key or text is not valid UTF-8 (logged).
    std::optional<Foundation::ByteBuffer> ExportJSONRecord(const Foundation::Record* record,
                                                           Foundation::StringEncoding encoding) const;
    /// The whole array. None when the encoding is not supported, or, after one log message, when a key
    /// or text anywhere in the list is not valid UTF-8: no Record is written then.
    std::optional<Foundation::ByteBuffer> ExportRecords(const Foundation::RecordList& records,
                                                        Foundation::StringEncoding encoding,
                                                        bool flag) const override;
};
