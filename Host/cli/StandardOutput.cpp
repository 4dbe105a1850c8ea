// Checking standard output: std::cout shares stdio's buffer, so stdio's error flag sees every write.
#include "StandardOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace Cli {

Foundation::Result<void> standardOutputWritten() {
    errno = 0;
    std::cout.flush();
    const bool flushed = std::fflush(stdout) == 0;
    const int reason = errno;
    if (flushed && std::cout.good() && !std::ferror(stdout)) return {};
    return Foundation::failure(std::string("standard output: ") +
                               (reason != 0 ? std::strerror(reason) : "a write failed"));
}

}  // namespace Cli
