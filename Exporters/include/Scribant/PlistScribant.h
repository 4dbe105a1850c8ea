// PlistScribant: the Record list as one XML property list, an array of dictionaries.
#pragma once

#include "Scribant/Scribant.h"

/// "plist", kFormatPlist: an array holding one dict per Record, keys in Record order. Values keep
/// their kinds (string, integer, real, date, array, dict); dates are <date> elements in UTC to the
/// whole second ("2024-05-01T16:05:00Z"), their instants whatever offset they were recorded at, and
/// a date outside the years 1 to 9999 fails the export. The output is UTF-8 whatever encoding is
/// asked for. Each dict carries its keys: a header row is not needed, and a first Record of labels
/// would be one more dict.
class SCRIBANT_EXPORT PlistScribant : public Scribant {
public:
    PlistScribant();
    ~PlistScribant() override;

    /// The property list's bytes; none, after logging the serializer's error description once, when
    /// the list cannot be written (a text holding a character that XML 1.0 cannot carry), or one
    /// message when memory runs out.
    [[nodiscard]] std::optional<Foundation::ByteBuffer> ExportRecords(const Foundation::RecordList& records,
                                                                      Foundation::StringEncoding encoding,
                                                                      bool flag) const override;
};
