// The paths of --files-from: one a line, or NUL-terminated as find -print0 writes them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Result.h"

namespace Cli {

/// The most entries (empty ones too) and bytes a list may hold: it is read whole before the export.
inline constexpr std::size_t kMaxListedEntries = 4'000'000;
inline constexpr std::size_t kMaxListBytes = std::size_t{256} << 20;

/// The paths listed in the file at listPath ("-": standard input), each ended by a line feed or,
/// with nulSeparated, by a NUL byte (the last one may lack its end). Empty entries are skipped; a
/// line's carriage return before its line feed is no part of the path. The error "<listPath>: <reason>"
/// when the list cannot be read, is longer than the bounds above, or holds an entry longer than a path
/// may be or (without nulSeparated) a line holding a NUL; the reason names the line or entry by its number.
Foundation::Result<std::vector<std::string>> readPathList(const std::string& listPath, bool nulSeparated);

}  // namespace Cli
