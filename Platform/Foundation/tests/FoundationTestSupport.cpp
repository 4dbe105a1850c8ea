// Running shell commands from the Foundation tests.
#include "FoundationTestSupport.h"

#include <sys/wait.h>

#include <cstdio>

namespace FoundationTest {

// Runs shell commands, reading their output to the end before collecting the exit status, and
// quotes text for them.
CommandResult runCommand(const std::string& command) {
    CommandResult result{-1, {}};
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, got);
    int status = ::pclose(pipe);
    // A shell killed by a signal has no exit code and gives -1, like a failed popen.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            // Closes the quotes, adds an escaped one and reopens: it's becomes 'it'\''s'.
            out += "'\\''";
        } else {
            out.push_back(c);
        }
    }
    out.push_back('\'');
    return out;
}

}  // namespace FoundationTest
