// Values as a Shotwell library stores them.
#include "StoredValues.h"

#include <algorithm>
#include <charconv>
#include <ctime>

#include "ImageSource/ImageFormats.h"

namespace ShotwellLibrary {
namespace {

// Shotwell's source ids: a photo's is "thumb" and its id in 16 hex digits (Photo.TYPENAME).
constexpr std::string_view kPhotoPrefix = "thumb";
// 16 hex digits are the full 64 bits of an id.
constexpr std::size_t kPhotoIdDigits = 16;

// Takes the text only as a whole: "12a" stops at the "a" and gives none, and so do an empty text
// and a number too large for 64 signed bits.
std::optional<std::int64_t> number(std::string_view digits, int base) {
    std::int64_t value = 0;
    const auto [end, problem] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (problem != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
    return value;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isWordCharacter(char c) { return isDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

}  // namespace

bool zeroExposureIsUnset(int schemaVersion) { return schemaVersion < 24; }

std::optional<Foundation::Date> storedTime(std::optional<std::int64_t> seconds, bool zeroIsUnset) {
    if (!seconds || (zeroIsUnset && *seconds == 0)) return std::nullopt;
    // Years 1 to 9999 only: every date left has four-digit years, and no count of seconds overflows
    // the microseconds of a date.
    constexpr std::int64_t kFirst = -62'135'596'800, kEnd = 253'402'300'800;
    if (*seconds < kFirst || *seconds >= kEnd) return std::nullopt;
    return Foundation::Date(std::chrono::seconds(*seconds));
}

std::string localDay(Foundation::Date date) {
    // Rounds down, not towards zero: half a second before 1970 belongs to second -1, and so to the
    // last day of 1969 in UTC, where a plain cast would give second 0.
    const std::time_t seconds = std::chrono::floor<std::chrono::seconds>(date).time_since_epoch().count();
    std::tm civil{};
    char text[32] = "";
    // The day depends on the process's time zone. A date that cannot be converted gives an empty
    // string.
    if (::localtime_r(&seconds, &civil) == nullptr || std::strftime(text, sizeof text, "%Y-%m-%d", &civil) == 0)
        return {};
    return text;
}

std::vector<std::int64_t> photoIdsOfList(std::string_view list) {
    std::vector<std::int64_t> ids;
    while (!list.empty()) {
        const auto comma = list.find(',');
        const std::string_view token = list.substr(0, comma);
        // Removes the token with its comma, so a comma at the end leaves nothing and ends the
        // loop. "thumb000000000000000a,12," gives 10, then 12.
        list.remove_prefix(comma == std::string_view::npos ? list.size() : comma + 1);
        std::optional<std::int64_t> id;
        // The exact length is asked for, so an id with too few or too many digits is skipped. The
        // decimal branch wants a digit first, which keeps out "-5" as well as "video-" ids.
        if (token.starts_with(kPhotoPrefix) && token.size() == kPhotoPrefix.size() + kPhotoIdDigits)
            id = number(token.substr(kPhotoPrefix.size()), 16);
        else if (!token.empty() && isDigit(token.front()))
            id = number(token, 10);
        if (id) ids.push_back(*id);
    }
    return ids;
}

std::string_view tagPath(std::string_view storedName) {
    if (storedName.starts_with('/')) storedName.remove_prefix(1);
    return storedName;
}

// Without a "/" rfind gives npos, and npos + 1 wraps to 0, so the whole path is the name.
// "places/Europe" has its "/" at 6 and gives what starts at 7.
std::string_view tagName(std::string_view path) { return path.substr(path.rfind('/') + 1); }

ExportHost::ImageFormat formatForCode(std::optional<std::int64_t> code, std::string_view path) {
    // Shotwell's PhotoFileFormat codes, which it keeps unchanged in its libraries.
    static constexpr std::string_view kExtensions[] = {"jpg", "", "png", "tiff", "bmp", "gif", "webp", "avif", "heif", "jxl"};
    const std::string extension = ImageSource::usualExtensionOfFile(path);
    // The range is checked before the code serves as an index. The empty entry at 1 sends raw
    // files to their own extension.
    if (!code || *code < 0 || *code >= static_cast<std::int64_t>(std::size(kExtensions)) ||
        kExtensions[*code].empty())
        return ImageSource::formatForExtension(extension);
    // Shotwell says HEIF for HEIC files too; the file's own extension tells them apart.
    if (kExtensions[*code] == "heif" && extension == "heic")
        return ImageSource::formatForExtension("heic");
    return ImageSource::formatForExtension(kExtensions[*code]);
}

// "charset=Ascii hello" becomes "hello": the name ends at 13, and the one space after it is
// skipped.
std::string_view withoutCharsetPrefix(std::string_view comment) {
    constexpr std::string_view kCharset = "charset=";
    if (!comment.starts_with(kCharset)) return comment;
    std::size_t end = kCharset.size();
    while (end < comment.size() && isWordCharacter(comment[end])) ++end;
    // No name follows the "=", so this is ordinary text and stays whole.
    if (end == kCharset.size()) return comment;
    while (end < comment.size() && (comment[end] == ' ' || comment[end] == '\t' || comment[end] == '\n')) ++end;
    return comment.substr(end);
}

}  // namespace ShotwellLibrary
