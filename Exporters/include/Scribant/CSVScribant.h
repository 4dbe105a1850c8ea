// CSVScribant: comma-separated values, every value in quotation marks.
#pragma once

#include "Scribant/TextScribant.h"

/// "csv", kFormatCSV: quote '"', separator ',', lines ended by a line feed; inner quotes doubled,
/// as in "Harbour, ""evening""","4". Values, encodings and the header row as TextScribant says.
class SCRIBANT_EXPORT CSVScribant : public TextScribant {
public:
    CSVScribant();
    ~CSVScribant() override;
};
