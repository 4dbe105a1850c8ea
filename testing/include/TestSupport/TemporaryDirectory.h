// A temporary directory that lives as long as the object.
#pragma once

#include <filesystem>

namespace TestSupport {

/// A new empty directory under the system's temporary directory, removed with everything in it when the
/// object goes, also where a test took away its write permission.
class TemporaryDirectory {
public:
    /// Throws std::runtime_error when the directory cannot be made.
    TemporaryDirectory();
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    const std::filesystem::path& path() const { return mPath; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return mPath / relative; }

private:
    std::filesystem::path mPath;
};

}  // namespace TestSupport
