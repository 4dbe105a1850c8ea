// PlistScribant: the Record list as one XML property list, an array of dictionaries.
#pragma once

#include "Scribant/Scribant.h"

/// "plist", kFormatPlist. Keys and values are written with their kinds; the output is UTF-8
/// whatever encoding is asked for.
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
