// Values as a digiKam library stores them: dates, and formats by digiKam's names for them.
#include "StoredValues.h"

#include "Foundation/CivilTime.h"
#include "ImageSource/ImageFormats.h"

namespace DigikamLibrary {
namespace {

std::string lowered(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

}  // namespace

std::optional<Foundation::RecordedDate> parseStoredDate(std::string_view text) {
    // digiKam stores a time with every date; the server's zero date has no month and no day.
    const auto time = Foundation::parseCivilTime(text);
    if (!time || !time->hasTimeOfDay) return std::nullopt;
    return Foundation::recordedDateOf(*time);
}

ExportHost::ImageFormat formatForEntry(std::string_view entry, std::string_view fileName) {
    std::string name = lowered(entry);
    if (name.starts_with("raw-")) name.erase(0, 4);
    name = ImageSource::usualExtension(name);
    // digiKam says HEIF for HEIC files too; the file's own extension tells them apart.
    if (name.empty() || name == "heif") {
        const std::string extension = ImageSource::usualExtensionOfFile(fileName);
        if (name.empty() || extension == "heic") name = extension;
    }
    return ImageSource::formatForExtension(name);
}

}  // namespace DigikamLibrary
