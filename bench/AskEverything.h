// What the plug-in asks of an image source for one photo when every field is chosen.
#pragma once

#include <cstddef>
#include <cstdint>

#include <benchmark/benchmark.h>

#include "ExportHost/ExportImageSource.h"

/// Asks every operation for the photo at index (the size twice: width and height); answers the
/// bytes of the texts, so that nothing is optimised away.
inline std::size_t askEverything(ExportHost::ExportImageSource& source, std::uint32_t index) {
    std::size_t bytes = source.imagePathAtIndex(index).value_or("").size();
    bytes += source.imageTitleAtIndex(index).value_or("").size();
    benchmark::DoNotOptimize(source.imageDateAtIndex(index));
    benchmark::DoNotOptimize(source.imageTiffPropertiesAtIndex(index));
    benchmark::DoNotOptimize(source.imageSizeAtIndex(index));
    benchmark::DoNotOptimize(source.imageSizeAtIndex(index));
    for (const auto& keyword : source.imageKeywordsAtIndex(index)) bytes += keyword.size();
    bytes += source.imageCommentsAtIndex(index).value_or("").size();
    benchmark::DoNotOptimize(source.imageRatingAtIndex(index));
    benchmark::DoNotOptimize(source.imageRotationAtIndex(index));
    bytes += source.getExtensionForImageFormat(source.imageFormatAtIndex(index)).value_or("").size();
    return bytes;
}
