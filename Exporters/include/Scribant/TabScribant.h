// TabScribant: tab-separated text, values quoted only when they would break the row structure.
#pragma once

#include "Scribant/TextScribant.h"

/// "txt", kFormatTab: no quote text, separator tab, lines ended by a line feed: a value is written
/// bare unless it holds a tab, a line break or a quotation mark, and then between quotation marks.
/// Values, encodings and the header row as TextScribant says.
class SCRIBANT_EXPORT TabScribant : public TextScribant {
public:
    TabScribant();
    ~TabScribant() override;
};
