// Forwarding the plug-in's photo questions to the photos chosen now.
#include "host/ChosenPhotos.h"

#include <set>
#include <string_view>

namespace GuiHost {

void ChosenPhotos::setPhotos(std::unique_ptr<ExportHost::ExportImageSource> photos) { mPhotos = std::move(photos); }

std::int32_t ChosenPhotos::imageCount() { return mPhotos ? mPhotos->imageCount() : 0; }

std::optional<std::string> ChosenPhotos::imagePathAtIndex(std::uint32_t index) {
    return mPhotos ? mPhotos->imagePathAtIndex(index) : std::nullopt;
}

std::optional<std::string> ChosenPhotos::imageTitleAtIndex(std::uint32_t index) {
    return mPhotos ? mPhotos->imageTitleAtIndex(index) : std::nullopt;
}

std::optional<Foundation::Date> ChosenPhotos::imageDateAtIndex(std::uint32_t index) {
    return mPhotos ? mPhotos->imageDateAtIndex(index) : std::nullopt;
}

std::optional<Foundation::Record> ChosenPhotos::imageTiffPropertiesAtIndex(std::uint32_t index) {
    return mPhotos ? mPhotos->imageTiffPropertiesAtIndex(index) : std::nullopt;
}

ExportHost::ImageSize ChosenPhotos::imageSizeAtIndex(std::uint32_t index) {
    return mPhotos ? mPhotos->imageSizeAtIndex(index) : ExportHost::ImageSize{};
}

std::vector<std::string> ChosenPhotos::imageKeywordsAtIndex(std::uint32_t index) {
    return mPhotos ? mPhotos->imageKeywordsAtIndex(index) : std::vector<std::string>{};
}

std::optional<std::string> ChosenPhotos::imageCommentsAtIndex(std::uint32_t index) {
    return mPhotos ? mPhotos->imageCommentsAtIndex(index) : std::nullopt;
}

std::int32_t ChosenPhotos::imageRatingAtIndex(std::uint32_t index) {
    return mPhotos ? mPhotos->imageRatingAtIndex(index) : 0;
}

double ChosenPhotos::imageRotationAtIndex(std::uint32_t index) {
    return mPhotos ? mPhotos->imageRotationAtIndex(index) : 0.0;
}

ExportHost::ImageFormat ChosenPhotos::imageFormatAtIndex(std::uint32_t index) {
    return mPhotos ? mPhotos->imageFormatAtIndex(index) : 0;
}

std::optional<std::string> ChosenPhotos::getExtensionForImageFormat(ExportHost::ImageFormat format) {
    return mPhotos ? mPhotos->getExtensionForImageFormat(format) : std::nullopt;
}

std::size_t filesNamedIn(const std::vector<std::string>& warnings) {
    std::set<std::string_view> files;
    for (const std::string& warning : warnings) {
        const std::string_view text(warning);
        files.insert(text.substr(0, text.find(": ")));
    }
    return files.size();
}

}  // namespace GuiHost
