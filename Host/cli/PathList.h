// The paths of --files-from: one a line, or NUL-terminated as find -print0 writes them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Result.h"

namespace Cli {

/// The paths listed in the file at listPath ("-": standard input), each ended by a line feed or,
/// with nulSeparated, by a NUL byte (the last one may lack its end). Empty entries are skipped; a
/// line's carriage return before its line feed is no part of the path. The error "<listPath>: <reason>"
/// when the list cannot be read.
Foundation::Result<std::vector<std::string>> readPathList(const std::string& listPath, bool nulSeparated);

/// The entries of a list's bytes, split as readPathList does.
std::vector<std::string> splitPathList(std::string_view bytes, bool nulSeparated);

}  // namespace Cli
