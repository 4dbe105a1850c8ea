// TabScribant: the tab-separated text exporter.
#include "Scribant/TabScribant.h"

TabScribant::TabScribant()
    : TextScribant("txt", GetLocalizedStringForKey("TabDescriptionKey", "Scribant"), kFormatTab, "", "\t", "\n") {}

TabScribant::~TabScribant() = default;
