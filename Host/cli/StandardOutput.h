// Standard output checked at the end, so that a full disk or a closed pipe is no silent success.
#pragma once

#include <string>

namespace Cli {

/// Flushes what went to standard output (std::cout and stdio) and tells whether all of it was
/// written; false, with error set to "standard output: <reason>", when a write failed.
[[nodiscard]] bool standardOutputWritten(std::string* error);

}  // namespace Cli
