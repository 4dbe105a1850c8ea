// Shell commands run from tests, with their output collected.
#pragma once

#include <string>

namespace TestSupport {

struct CommandResult {
    /// The exit status, or -1 when the command did not run to its end.
    int status = -1;
    /// What the command wrote to its standard output.
    std::string output;
};

/// Runs command with sh and collects its standard output; a command that ends in "2>&1" collects its
/// standard error too.
CommandResult runCommand(const std::string& command);

/// Whether program is found on PATH.
bool haveProgram(const std::string& program);

/// text single-quoted for sh, so that it stays one word whatever it holds.
std::string shellQuoted(const std::string& text);

}  // namespace TestSupport
