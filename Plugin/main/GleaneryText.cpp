// Text helpers of the plug-in: the photo-progress format.
#include "GleaneryText.h"

// Reads the format once from left to right, handing out number and then count, and stops at the
// first conversion it cannot serve.
std::string formatPhotoProgress(std::string_view format, std::int32_t number, std::int32_t count) {
    const std::int32_t arguments[2] = {number, count};
    std::string text;
    std::size_t used = 0;
    bool valid = true;
    for (std::size_t i = 0; i < format.size() && valid; ++i) {
        if (format[i] != '%') {
            text += format[i];
        } else if (i + 1 < format.size() && format[i + 1] == '%') {
            text += '%';
            ++i;
        } else if (i + 1 < format.size() && format[i + 1] == 'd' && used < 2) {
            text += std::to_string(arguments[used++]);
            ++i;
        } else {
            valid = false;
        }
    }
    // A single %d leaves used at 1, so "Photo %d" with 3 and 12 gives "3 / 12".
    if (!valid || used != 2) return std::to_string(number) + " / " + std::to_string(count);
    return text;
}
