// Text helpers of the plug-in: the photo-progress format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// The progress text for photo number of count: format with its two "%d" conversions replaced by
/// number and count ("%%" gives "%"). A format with any other conversion, or not exactly two, gives
/// "<number> / <count>", since the format comes from a translation file.
std::string formatPhotoProgress(std::string_view format, std::int32_t number, std::int32_t count);
