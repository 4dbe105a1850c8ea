// The photo filter's options: checked as CLI11 parses them, and turned into the host's filter.
#include "PhotoFilterOptions.h"

#include <CLI/CLI.hpp>

#include "Foundation/CivilTime.h"

namespace Cli {

namespace {

// The dates given to --since and --until are read twice by the same function. While CLI11 parses,
// boundText runs instantOfBound only to accept or refuse the text, which PhotoFilterChoice keeps
// as typed. After parsing, photoFilterOf runs it again with the same Bound to get the instants
// that it compares and stores.
enum class Bound { Since, Until };

// The instant a bound stands for: a date alone starts (since) or ends (until) at its day's edge.
std::optional<Foundation::Date> instantOfBound(const std::string& text, Bound bound) {
    std::optional<Foundation::CivilTime> time = Foundation::parseCivilTime(text);
    if (!time) return std::nullopt;
    // With --until 2024-05-31 the bound becomes 2024-05-31 23:59:59.999999, so a photo taken at
    // 18:00 that day still passes. A text with a time of day stays as it was read.
    if (!time->hasTimeOfDay && bound == Bound::Until) {
        time->hour = 23;
        time->minute = 59;
        time->second = 59;
        time->microsecond = 999999;
        time->hasTimeOfDay = true;
    }
    return Foundation::instantOf(*time);
}

CLI::Validator boundText(Bound bound) {
    return CLI::Validator(
        [bound](std::string& text) {
            // CLI11 takes an empty string as accepted and anything else as the error to report.
            if (instantOfBound(text, bound)) return std::string();
            return "\"" + text + "\" is no date (YYYY-MM-DD) or date and time (YYYY-MM-DDThh:mm[:ss][±hh:mm])";
        },
        "", "date");
}

}  // namespace

void addPhotoFilterOptions(CLI::App& exportCommand, PhotoFilterChoice& choice) {
    exportCommand.add_option("--min-rating", choice.minimumRating, "Only photos rated at least N (0 to 5)")
        ->check(CLI::Range(0, 5))
        ->type_name("N");
    exportCommand.add_option("--since", choice.since, "Only photos created on DATE or later (YYYY-MM-DD[Thh:mm[:ss]])")
        ->check(boundText(Bound::Since))
        ->type_name("DATE");
    exportCommand
        .add_option("--until", choice.until, "Only photos created on DATE or earlier (a date alone: to its end)")
        ->check(boundText(Bound::Until))
        ->type_name("DATE");
}

Foundation::Result<ImageSource::PhotoFilter> photoFilterOf(const PhotoFilterChoice& choice) {
    ImageSource::PhotoFilter filter;
    filter.minimumRating = choice.minimumRating;
    // Relies on boundText having accepted the text: an unreadable one would leave the bound unset,
    // and so not narrow.
    if (choice.since) filter.since = instantOfBound(*choice.since, Bound::Since);
    if (choice.until) filter.until = instantOfBound(*choice.until, Bound::Until);
    // Equal instants pass, and so does one date given to both options, which spans that whole day.
    if (filter.since && filter.until && *filter.since > *filter.until)
        return Foundation::failure("--since " + *choice.since + " is later than --until " + *choice.until);
    return filter;
}

}  // namespace Cli
