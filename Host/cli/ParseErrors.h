// Usage: errors told the house way ("gleanery: error: …", a "did you mean" for a slip, where to read
// on) and the help that they point to.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

namespace Cli {

/// Prints error on standard error as "gleanery: error: <what>", naming the option or subcommand
/// nearest to a mistyped one, then where the help is; answers Settings::kExitUsage. Help and
/// version requests, which end parsing too, are printed on standard output and answer success.
int reportParseError(CLI::App& app, const CLI::ParseError& error);

/// Prints a usage error of the front end's own ("PATH or --files-from is needed") in the same way,
/// the help pointing to command ("" for the program's); answers Settings::kExitUsage.
int reportUsageError(const std::string& message, const std::string& command = "");

/// Prints the help of app, or of its subcommand topic, as --help does; a topic that names no
/// visible subcommand is a usage error. Answers the exit status.
int printHelp(const CLI::App& app, const std::string& topic);

/// The error for a first word that names no subcommand of app, which CLI11 would only report as a
/// missing subcommand; none when the first word is a subcommand or there is none.
std::optional<std::string> unknownSubcommand(const CLI::App& app, int argc, const char* const* argv);

/// " (did you mean \"export\"?)" for the subcommand of app nearest to name, or nothing.
std::string subcommandSuggestion(const CLI::App& app, const std::string& name);

/// The visible subcommands of app, in their order.
std::vector<std::string> subcommandNames(const CLI::App& app);

}  // namespace Cli
