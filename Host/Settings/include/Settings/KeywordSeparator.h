// What a front end may put between a photo's keywords, and how a user types it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace Settings {

/// The separators the front ends offer, the plug-in's own one space first: tags of photo libraries
/// hold spaces and commas, so a user picks one that none of them holds.
inline constexpr std::array<std::string_view, 4> kOfferedKeywordSeparators = {" ", "; ", ", ", "\t"};

/// Why separator cannot stand between keywords, or none when it can: it must hold something, no
/// line break (which would end a row of text), no NUL and nothing else XML 1.0 cannot carry, and be
/// UTF-8, so that every format writes it.
[[nodiscard]] std::optional<std::string> keywordSeparatorProblem(std::string_view separator);

/// The separator a user typed: "\t" stands for a tab and "\\" for one backslash, as a tab is hard to
/// type on a command line; any other backslash is itself.
[[nodiscard]] std::string keywordSeparatorFromTyped(std::string_view typed);
/// How a user types separator, in the form keywordSeparatorFromTyped reads.
[[nodiscard]] std::string typedKeywordSeparator(std::string_view separator);

}  // namespace Settings
