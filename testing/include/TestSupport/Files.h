// Whole files written and read in one call.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace TestSupport {

/// Writes bytes to path as they are, replacing what was there and making missing folders on the way;
/// throws std::runtime_error when it cannot.
void writeFile(const std::filesystem::path& path, std::string_view bytes);

/// The whole content of the file; none when it cannot be opened or read.
std::optional<std::string> readFile(const std::filesystem::path& path);

}  // namespace TestSupport
