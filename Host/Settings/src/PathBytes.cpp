// The formats that write bytes as they are: the delimited texts.
#include "Settings/PathBytes.h"

namespace Settings {

bool keepsPathBytes(std::string_view fileType) { return fileType == "csv" || fileType == "txt"; }

}  // namespace Settings
