// TabScribant: tab-separated text, values quoted only when they would break the row structure.
#pragma once

#include "Scribant/TextScribant.h"

/// "txt", kFormatTab: no quote text, separator tab, lines ended by a line feed.
class SCRIBANT_EXPORT TabScribant : public TextScribant {
public:
    TabScribant();
    ~TabScribant() override;
};
