// What the shell completion scripts ask of gleanery, so that they never list a name of their own.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace Cli {

/// Prints one candidate a line for what: "commands" (the subcommands of app), "options" (those of
/// the subcommand command, or of app), "fields" (key stems) or "formats" (extensions), the last two
/// from the plug-in, or "separators" (the keyword separators offered, as typed). Answers the exit
/// status; an unknown what is a usage error.
int printCompletions(const CLI::App& app, const std::string& what, const std::string& command);

}  // namespace Cli
