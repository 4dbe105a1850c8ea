// Forwarding the plug-in's photo questions to the photos chosen now.
#include "host/HostImageSource.h"

namespace GuiHost {

// Hands the plug-in's questions about photos to the source held in mPhotos, and answers as an
// empty set while there is none: no photos, no texts, zero numbers. setPhotos swaps that source at
// any time, and a null one brings the empty answers back. Nothing is cached here, so each answer
// comes from the source held at the time of the call. Only clickExport goes another way, to the
// mClickExport callback.
void HostImageSource::setPhotos(std::unique_ptr<ExportHost::ExportImageSource> photos) { mPhotos = std::move(photos); }

// An index belongs to the source that was counted: after setPhotos the count has to be asked
// again.
std::int32_t HostImageSource::imageCount() { return mPhotos ? mPhotos->imageCount() : 0; }

std::optional<std::string> HostImageSource::imagePathAtIndex(std::uint32_t index) {
    return mPhotos ? mPhotos->imagePathAtIndex(index) : std::nullopt;
}

std::optional<std::string> HostImageSource::imageTitleAtIndex(std::uint32_t index) {
    return mPhotos ? mPhotos->imageTitleAtIndex(index) : std::nullopt;
}

std::optional<Foundation::Date> HostImageSource::imageDateAtIndex(std::uint32_t index) {
    return mPhotos ? mPhotos->imageDateAtIndex(index) : std::nullopt;
}

std::optional<Foundation::Record> HostImageSource::imageTiffPropertiesAtIndex(std::uint32_t index) {
    return mPhotos ? mPhotos->imageTiffPropertiesAtIndex(index) : std::nullopt;
}

ExportHost::ImageSize HostImageSource::imageSizeAtIndex(std::uint32_t index) {
    return mPhotos ? mPhotos->imageSizeAtIndex(index) : ExportHost::ImageSize{};
}

std::vector<std::string> HostImageSource::imageKeywordsAtIndex(std::uint32_t index) {
    return mPhotos ? mPhotos->imageKeywordsAtIndex(index) : std::vector<std::string>{};
}

std::optional<std::string> HostImageSource::imageCommentsAtIndex(std::uint32_t index) {
    return mPhotos ? mPhotos->imageCommentsAtIndex(index) : std::nullopt;
}

std::int32_t HostImageSource::imageRatingAtIndex(std::uint32_t index) {
    return mPhotos ? mPhotos->imageRatingAtIndex(index) : 0;
}

double HostImageSource::imageRotationAtIndex(std::uint32_t index) {
    return mPhotos ? mPhotos->imageRotationAtIndex(index) : 0.0;
}

// With no photos the format is 0, and getExtensionForImageFormat then has no extension for it or
// for any other format.
ExportHost::ImageFormat HostImageSource::imageFormatAtIndex(std::uint32_t index) {
    return mPhotos ? mPhotos->imageFormatAtIndex(index) : 0;
}

std::optional<std::string> HostImageSource::getExtensionForImageFormat(ExportHost::ImageFormat format) {
    return mPhotos ? mPhotos->getExtensionForImageFormat(format) : std::nullopt;
}

// A click before mClickExport is set does nothing.
void HostImageSource::clickExport() {
    if (mClickExport) mClickExport();
}

}  // namespace GuiHost
