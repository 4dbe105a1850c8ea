// CSVScribant: the comma-separated values exporter.
#include "Scribant/CSVScribant.h"

CSVScribant::CSVScribant()
    : TextScribant("csv", GetLocalizedStringForKey("CSVDescriptionKey", "Scribant"), kFormatCSV, "\"", ",", "\n") {}

CSVScribant::~CSVScribant() = default;
