// Shell commands run from tests, with their output collected.
#include "TestSupport/Command.h"

#include <cstdio>
#include <sys/wait.h>

#include <array>

namespace TestSupport {

// The status keeps its initial -1 when the shell cannot be started or is ended by a signal; output
// read before that is kept.
CommandResult runCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    std::array<char, 4096> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) result.output.append(chunk.data(), got);
    const int status = ::pclose(pipe);
    if (status != -1 && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

// Relies on the shell's own lookup, so builtins count as found too.
bool haveProgram(const std::string& program) {
    return runCommand("command -v " + shellQuoted(program) + " >/dev/null 2>&1").status == 0;
}

std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

}  // namespace TestSupport
