// RecordImageSource: each photo operation answered from the record at its index.
#include "ImageSource/RecordImageSource.h"

#include <algorithm>
#include <limits>

#include "ImageSource/ImageFormats.h"

namespace ImageSource {

const PhotoRecord* RecordImageSource::record(std::uint32_t index) {
    return index < recordCount() ? &recordAt(index) : nullptr;
}

std::int32_t RecordImageSource::imageCount() {
    return static_cast<std::int32_t>(std::min<std::size_t>(recordCount(), std::numeric_limits<std::int32_t>::max()));
}

std::optional<std::string> RecordImageSource::imagePathAtIndex(std::uint32_t index) {
    const auto* photo = record(index);
    if (photo == nullptr) return std::nullopt;
    return photo->path;
}

std::optional<std::string> RecordImageSource::imageTitleAtIndex(std::uint32_t index) {
    const auto* photo = record(index);
    if (photo == nullptr) return std::nullopt;
    return photo->title;
}

std::optional<Foundation::Date> RecordImageSource::imageDateAtIndex(std::uint32_t index) {
    const auto* photo = record(index);
    if (photo == nullptr || !photo->created) return std::nullopt;
    return photo->created->instant;
}

std::optional<Foundation::Record> RecordImageSource::imageTiffPropertiesAtIndex(std::uint32_t index) {
    if (index >= recordCount()) return std::nullopt;
    const PhotoRecord& photo = recordWithPropertiesAt(index);
    if (!photo.hasTiffProperties) return std::nullopt;
    Foundation::Record properties;
    if (photo.modified) properties.set("ModifiedDate", Foundation::Value(photo.modified->instant));
    if (photo.imported) properties.set("ImportedDate", Foundation::Value(photo.imported->instant));
    return properties;
}

ExportHost::ImageSize RecordImageSource::imageSizeAtIndex(std::uint32_t index) {
    const auto* photo = record(index);
    if (photo == nullptr) return {};
    return {photo->width, photo->height};
}

std::vector<std::string> RecordImageSource::imageKeywordsAtIndex(std::uint32_t index) {
    const auto* photo = record(index);
    if (photo == nullptr) return {};
    return photo->keywords;
}

std::optional<std::string> RecordImageSource::imageCommentsAtIndex(std::uint32_t index) {
    const auto* photo = record(index);
    if (photo == nullptr) return std::nullopt;
    return photo->comments;
}

std::int32_t RecordImageSource::imageRatingAtIndex(std::uint32_t index) {
    const auto* photo = record(index);
    return photo == nullptr ? 0 : photo->rating;
}

double RecordImageSource::imageRotationAtIndex(std::uint32_t index) {
    const auto* photo = record(index);
    return photo == nullptr ? 0.0 : photo->rotation;
}

ExportHost::ImageFormat RecordImageSource::imageFormatAtIndex(std::uint32_t index) {
    const auto* photo = record(index);
    return photo == nullptr ? 0 : photo->format;
}

std::optional<std::string> RecordImageSource::getExtensionForImageFormat(ExportHost::ImageFormat format) {
    return extensionForFormat(format);
}

}  // namespace ImageSource
