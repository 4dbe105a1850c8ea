// darktable's stored values: its times count from the first day of year 1, its flags and flip bits.
#include "StoredValues.h"

#include <chrono>

#include "Foundation/CivilTime.h"
#include "ImageSource/Orientation.h"

namespace DarktableLibrary {
namespace {

using namespace std::chrono;

constexpr sys_days kOrigin{year{1} / January / 1};
// 10000-01-01, so that every stored time left is a date of four-digit years.
constexpr std::int64_t kEnd = duration_cast<microseconds>(sys_days{year{10000} / January / 1} - kOrigin).count();

constexpr std::int64_t kRejectedBit = 8;
constexpr std::int64_t kStarsMask = 7;
constexpr std::int64_t kFormerRejectStars = 6;

// darktable's flip bits for each of its eight orientations, and the Exif orientation that shows the same.
struct FlipToExif {
    std::int64_t flip;
    std::int64_t exif;
};
constexpr FlipToExif kFlips[] = {
    {0, 1},  // none
    {2, 2},  // flip X: mirrored left to right
    {3, 3},  // both flips: turned half round
    {1, 4},  // flip Y: mirrored top to bottom
    {4, 5},  // swap: transposed
    {5, 6},  // swap and flip Y: a quarter turn clockwise
    {7, 7},  // all three: transversed
    {6, 8},  // swap and flip X: a quarter turn counter-clockwise
};

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::optional<Foundation::Date> takenDate(std::optional<std::int64_t> stored) {
    if (!stored || *stored <= 0 || *stored >= kEnd) return std::nullopt;
    // A wall-clock time: its fields, read in the local zone as every time without an offset is.
    const sys_time<microseconds> wall = kOrigin + microseconds(*stored);
    const sys_days day = floor<days>(wall);
    const year_month_day date{day};
    const hh_mm_ss clock{wall - day};
    Foundation::CivilTime civil;
    civil.year = static_cast<int>(date.year());
    civil.month = static_cast<int>(static_cast<unsigned>(date.month()));
    civil.day = static_cast<int>(static_cast<unsigned>(date.day()));
    civil.hour = static_cast<int>(clock.hours().count());
    civil.minute = static_cast<int>(clock.minutes().count());
    civil.second = static_cast<int>(clock.seconds().count());
    civil.microsecond = static_cast<int>(clock.subseconds().count());
    civil.hasTimeOfDay = true;
    return Foundation::instantOf(civil);
}

std::optional<Foundation::Date> storedInstant(std::optional<std::int64_t> stored) {
    if (!stored || *stored <= 0 || *stored >= kEnd) return std::nullopt;
    return Foundation::Date(kOrigin + microseconds(*stored));
}

std::int32_t ratingOf(std::int64_t flags) {
    const std::int64_t stars = flags & kStarsMask;
    if ((flags & kRejectedBit) != 0 || stars == kFormerRejectStars) return -1;
    return static_cast<std::int32_t>(stars > 5 ? 5 : stars);
}

std::int32_t rotationOf(std::optional<std::int64_t> orientation) {
    for (const auto& flip : kFlips)
        if (orientation == flip.flip) return ImageSource::rotationForOrientation(flip.exif);
    return 0;
}

bool isInternalTag(std::string_view name) {
    constexpr std::string_view kPrefix = "darktable|";
    if (name.size() < kPrefix.size()) return false;
    for (std::size_t i = 0; i < kPrefix.size(); ++i)
        if (lowered(name[i]) != kPrefix[i]) return false;
    return true;
}

std::string_view lastLevel(std::string_view name) {
    const auto bar = name.rfind('|');
    return bar == std::string_view::npos ? name : name.substr(bar + 1);
}

}  // namespace DarktableLibrary
