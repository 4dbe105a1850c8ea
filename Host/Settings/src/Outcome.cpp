// The closing line both front ends print.
#include "Settings/Outcome.h"

namespace Settings {

std::string closingLine(std::int32_t photoCount, std::string_view destination) {
    return "Exported " + std::to_string(photoCount) + (photoCount == 1 ? " photo" : " photos") + " to " +
           std::string(destination);
}

}  // namespace Settings
