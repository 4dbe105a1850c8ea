// Standard output checked at the end, so that a full disk or a closed pipe is no silent success.
#pragma once

#include "Foundation/Result.h"

namespace Cli {

/// Flushes what went to standard output (std::cout and stdio) and tells whether all of it was
/// written; the error "standard output: <reason>" when a write failed.
Foundation::Result<void> standardOutputWritten();

}  // namespace Cli
