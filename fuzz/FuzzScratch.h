// The scratch folder of a fuzzing process, for targets whose parser reads files rather than bytes.
#pragma once

#include <filesystem>
#include <string_view>

namespace FuzzTargets {

/// A folder of this process under TMPDIR (else /tmp), made on first use and removed at exit.
const std::filesystem::path& scratchFolder();

/// Writes bytes to path, replacing what was there; aborts when it cannot, as no input is to blame.
void writeScratchFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace FuzzTargets
