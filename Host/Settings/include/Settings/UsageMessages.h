// What both front ends say of a command line their parser refused, in one style.
#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace Settings {

/// The parser's message as it follows "error:": its first word, and the first after an option's
/// "name: ", in lower case; words in capitals (PATH) stay as they are.
[[nodiscard]] std::string usageMessage(std::string message);

/// The option names of command as typed: "--fields", "-o", "--output", …
[[nodiscard]] std::vector<std::string> optionNames(const CLI::App& command);

/// "unknown option --fieds (did you mean --fields?)": an option typed that command does not have,
/// with the nearest of its own when that one is near enough to be meant (see nearestName). What
/// follows an "=" in typed is left out.
[[nodiscard]] std::string unknownOptionMessage(const CLI::App& command, const std::string& typed);

}  // namespace Settings
