// RecordImageSource: each photo operation answered from the record at its index, with the host's
// own answers where the photo records nothing.
#include "ImageSource/RecordImageSource.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "Foundation/Log.h"
#include "Foundation/UTF8.h"
#include "ImageSource/ImageFormats.h"

namespace ImageSource {
namespace {

// The file name without its extension, as a photo application titles a photo that has no title.
std::string titleOfFile(std::string_view path) {
    // Without a slash, rfind's npos + 1 wraps to 0 and the whole path is the name.
    std::string_view name = path.substr(path.rfind('/') + 1);
    // Only the last extension goes, "b.tar.CR2" giving "b.tar"; a leading dot starts a name such
    // as ".hidden", which is kept whole.
    if (const auto dot = name.rfind('.'); dot != std::string_view::npos && dot != 0) name = name.substr(0, dot);
    return Foundation::UTF8::xmlSafe(Foundation::UTF8::withStrayBytesAsLatin1(name));
}

}  // namespace

// The bounds check comes first because recordAt may be asked only below recordCount(). The pointer
// is to the source's own record and lasts as long as the source.
const PhotoRecord* RecordImageSource::record(std::uint32_t index) {
    return index < recordCount() ? &recordAt(index) : nullptr;
}

void RecordImageSource::warn(const std::string& message) const {
    if (answers().warn)
        answers().warn(message);
    else
        Foundation::Log(message);
}

std::int32_t RecordImageSource::imageCount() {
    // Clamped before the cast, since a larger count does not fit the result: 3,000,000,000 photos
    // answer 2,147,483,647.
    return static_cast<std::int32_t>(std::min<std::size_t>(recordCount(), std::numeric_limits<std::int32_t>::max()));
}

std::optional<std::string> RecordImageSource::imagePathAtIndex(std::uint32_t index) {
    const auto* photo = record(index);
    if (photo == nullptr) return std::nullopt;
    // The stored bytes go out unchanged unless text is asked for and they are not valid UTF-8
    // already.
    if (!answers().pathsAsText || Foundation::UTF8::isValid(photo->path)) return photo->path;
    std::string text = Foundation::UTF8::withStrayBytesAsLatin1(photo->path);
    // insert tells whether the index is new, so the warning comes once while the converted text is
    // answered each time. onOneLine shapes the message alone.
    if (mPathsWarned.insert(index).second)
        warn(Foundation::UTF8::onOneLine(text) + ": the path is not UTF-8; it is written with those bytes read as Latin-1");
    return text;
}

std::optional<std::string> RecordImageSource::imageTitleAtIndex(std::uint32_t index) {
    const auto* photo = record(index);
    if (photo == nullptr) return std::nullopt;
    // Under recordedOnly a missing title is answered as an empty text; none is kept for an index
    // past the end.
    if (photo->title.empty() && !answers().recordedOnly) return titleOfFile(photo->path);
    return photo->title;
}

// PhotoFilter::keeps dates photos by this same function, so a filter given the same recordedOnly
// bounds the very date the host answers.
std::optional<RecordedDate> createdAsAnswered(const PhotoRecord& photo, bool recordedOnly) {
    if (photo.created || recordedOnly) return photo.created;
    return RecordedDate::of(photo.fileModified);
}

std::optional<RecordedDate> RecordImageSource::imageDateAtIndex(std::uint32_t index) {
    const auto* photo = record(index);
    if (photo == nullptr) return std::nullopt;
    return createdAsAnswered(*photo, answers().recordedOnly);
}

std::optional<Foundation::Record> RecordImageSource::imageTiffPropertiesAtIndex(std::uint32_t index) {
    // The index is checked here rather than through record(), which would already call recordAt
    // before it is known which of the two reads is wanted.
    if (index >= recordCount()) return std::nullopt;
    const bool recordedOnly = answers().recordedOnly;
    // Only recorded values need no look-up of the file's birth time.
    const PhotoRecord& photo = recordedOnly ? recordAt(index) : recordWithPropertiesAt(index);
    // Without a map the plug-in falls back to the capture date, which is no recorded modification.
    if (!photo.hasTiffProperties && !recordedOnly) return std::nullopt;
    // A recorded import date wins over the birth time. A missing modified date gets no substitute
    // from fileModified: its key is left out, and under recordedOnly the map may be empty.
    const std::optional<RecordedDate> imported =
        photo.imported || recordedOnly ? photo.imported : RecordedDate::of(photo.fileBorn);
    Foundation::Record properties;
    if (photo.modified) properties.set("ModifiedDate", Foundation::Value(*photo.modified));
    if (imported) properties.set("ImportedDate", Foundation::Value(*imported));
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
