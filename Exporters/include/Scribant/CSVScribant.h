// CSVScribant: comma-separated values, every value in quotation marks.
#pragma once

#include "Scribant/TextScribant.h"

/// "csv", kFormatCSV: quote '"', separator ',', lines ended by a line feed; inner quotes doubled.
class SCRIBANT_EXPORT CSVScribant : public TextScribant {
public:
    CSVScribant();
    ~CSVScribant() override;
};
