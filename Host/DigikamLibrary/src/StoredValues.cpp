// Values as a digiKam library stores them: dates, and formats by digiKam's names for them.
#include "StoredValues.h"

#include "Foundation/CivilTime.h"
#include "ImageSource/ImageFormats.h"

namespace DigikamLibrary {
namespace {

// Names digiKam gives a format, and file extensions, that differ from the usual extension.
struct Synonym {
    std::string_view name;
    std::string_view extension;
};
constexpr Synonym kSynonyms[] = {
    {"jpeg", "jpg"}, {"jpe", "jpg"}, {"jfif", "jpg"}, {"tif", "tiff"}, {"jp2k", "jp2"}, {"j2k", "jp2"},
    {"jpx", "jp2"}, {"hif", "heic"},
};

std::string lowered(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return result;
}

std::string usualExtension(std::string name) {
    for (const auto& synonym : kSynonyms)
        if (name == synonym.name) return std::string(synonym.extension);
    return name;
}

std::string fileExtension(std::string_view fileName) {
    const auto dot = fileName.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return usualExtension(lowered(fileName.substr(dot + 1)));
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
    name = usualExtension(name);
    // digiKam says HEIF for HEIC files too; the file's own extension tells them apart.
    if (name.empty() || name == "heif") {
        const std::string extension = fileExtension(fileName);
        if (name.empty() || extension == "heic") name = extension;
    }
    return ImageSource::formatForExtension(name);
}

}  // namespace DigikamLibrary
