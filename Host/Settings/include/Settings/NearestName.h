// The "did you mean" of a usage error: the offered name nearest to what the user typed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Settings {

/// Edits that turn one text into the other, ignoring case: each code point inserted, deleted or
/// replaced, and each swap of two neighbours, counts one.
std::size_t editDistance(std::string_view a, std::string_view b);

/// Of candidates, the one nearest to wanted by editDistance, the first of equally near ones; none
/// when even that one is too far off to be a slip of the fingers: more edits than a third of
/// wanted's code points (one edit always counts as a slip).
[[nodiscard]] std::optional<std::string> nearestName(std::string_view wanted,
                                                     const std::vector<std::string>& candidates);

}  // namespace Settings
