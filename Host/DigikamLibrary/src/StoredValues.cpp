// Values as a digiKam library stores them: dates, and formats by digiKam's names for them.
#include "StoredValues.h"

#include <charconv>
#include <ctime>

#include "ImageSource/ImageFormats.h"

namespace DigikamLibrary {
namespace {

bool readNumber(std::string_view& text, std::size_t digits, int& value) {
    if (text.size() < digits) return false;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + digits, value);
    if (problem != std::errc() || end != text.data() + digits) return false;
    text.remove_prefix(digits);
    return true;
}

bool take(std::string_view& text, char c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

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

std::optional<Foundation::Date> parseStoredDate(std::string_view text) {
    std::tm civil{};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!readNumber(text, 4, year) || !take(text, '-') || !readNumber(text, 2, month) || !take(text, '-') ||
        !readNumber(text, 2, day))
        return std::nullopt;
    if (!take(text, 'T') && !take(text, ' ')) return std::nullopt;
    if (!readNumber(text, 2, hour) || !take(text, ':') || !readNumber(text, 2, minute)) return std::nullopt;
    if (take(text, ':') && !readNumber(text, 2, second)) return std::nullopt;
    long microseconds = 0;
    if (take(text, '.')) {
        long scale = 100000;
        std::size_t digits = 0;
        while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
            microseconds += (text.front() - '0') * scale;
            scale /= 10;
            text.remove_prefix(1);
            ++digits;
        }
        if (digits == 0) return std::nullopt;
    }
    std::optional<int> offsetMinutes;
    if (take(text, 'Z')) {
        offsetMinutes = 0;
    } else if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        const int sign = text.front() == '-' ? -1 : 1;
        text.remove_prefix(1);
        int hours = 0, minutes = 0;
        if (!readNumber(text, 2, hours)) return std::nullopt;
        take(text, ':');
        if (!readNumber(text, 2, minutes)) return std::nullopt;
        offsetMinutes = sign * (hours * 60 + minutes);
    }
    if (!text.empty()) return std::nullopt;
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;

    civil.tm_year = year - 1900;
    civil.tm_mon = month - 1;
    civil.tm_mday = day;
    civil.tm_hour = hour;
    civil.tm_min = minute;
    civil.tm_sec = second;
    std::time_t seconds = 0;
    if (offsetMinutes) {
        seconds = ::timegm(&civil) - static_cast<std::time_t>(*offsetMinutes) * 60;
    } else {
        civil.tm_isdst = -1;  // the zone's rules say whether summer time applied then
        seconds = std::mktime(&civil);
    }
    return Foundation::Date(std::chrono::seconds(seconds) + std::chrono::microseconds(microseconds));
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
