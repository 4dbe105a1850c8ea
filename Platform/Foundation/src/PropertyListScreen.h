// What a property list must not hold before libplist reads it: libplist aborts or runs out of stack
// on such data instead of failing.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace Foundation::detail {

/// Arrays and dictionaries nested deeper than this are refused; real property lists stay far below.
inline constexpr std::size_t kMaxPropertyListDepth = 512;

/// Why data must not reach libplist, or none. Binary data is refused when its object table cannot
/// be followed, it nests containers deeper than maxDepth or in a cycle, or a dictionary key is a
/// UTF-16 string holding U+0000 (libplist 2.2 asserts on it), or shared containers would expand to
/// more than twice as many values as the data has bytes; XML when its elements nest deeper
/// than maxDepth.
std::optional<std::string> screenPropertyList(std::string_view data, std::size_t maxDepth = kMaxPropertyListDepth);

}  // namespace Foundation::detail
