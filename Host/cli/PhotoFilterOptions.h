// The options that narrow an export to some of its photos, whatever holds them: --min-rating,
// --since and --until.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Foundation/Result.h"
#include "ImageSource/PhotoFilter.h"

namespace CLI {
class App;
}

namespace Cli {

/// The options as given; what is not given does not narrow.
struct PhotoFilterChoice {
    std::optional<std::int32_t> minimumRating;
    /// Dates or date-times as Foundation::parseCivilTime reads them.
    std::optional<std::string> since;
    std::optional<std::string> until;
};

/// Adds --min-rating, --since and --until to the export command; a value that names no rating, date
/// or time is a usage error as it is parsed.
void addPhotoFilterOptions(CLI::App& exportCommand, PhotoFilterChoice& choice);

/// The filter choice asks for. Both bounds are inclusive: --since from the start of its date (or its
/// moment), --until to the end of its date (or up to and including its moment); a time without an
/// offset is local time. The usage error "--since … is later than --until …" when no moment can lie
/// between them.
Foundation::Result<ImageSource::PhotoFilter> photoFilterOf(const PhotoFilterChoice& choice);

}  // namespace Cli
