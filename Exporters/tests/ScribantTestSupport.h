// Helpers for the exporter tests: a result's bytes, and seams for the library's bundle and the file manager.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Foundation/Bundle.h"
#include "Foundation/ByteBuffer.h"
#include "Foundation/FileManager.h"
#include "TestSupport/TemporaryDirectory.h"

namespace scribant::test {

/// The bytes of a result, or "<none>" so that a missing buffer shows in a failed comparison.
std::string Bytes(const std::optional<Foundation::ByteBuffer>& buffer);

/// Takes the library's bundle out of the loaded set for the scope, and, when replacement is given,
/// loads that directory in its place; the real bundle is loaded again at the end.
class ScopedBundleSwap {
public:
    explicit ScopedBundleSwap(const std::optional<std::filesystem::path>& replacement = std::nullopt);
    ~ScopedBundleSwap();
    ScopedBundleSwap(const ScopedBundleSwap&) = delete;
    ScopedBundleSwap& operator=(const ScopedBundleSwap&) = delete;

private:
    std::filesystem::path mRealPath;
    Foundation::Bundle* mReplacement = nullptr;
};

/// A copy of the library's framework directory (Info.plist and Resources) in a temporary folder.
class FrameworkCopy {
public:
    FrameworkCopy();
    const std::filesystem::path& path() const { return mPath; }
    std::filesystem::path resource(const std::string& name) const { return mPath / "Resources" / name; }

private:
    TestSupport::TemporaryDirectory mDir;
    std::filesystem::path mPath;
};

/// Installs manager as the default file manager for the scope.
class ScopedFileManager {
public:
    explicit ScopedFileManager(Foundation::FileManager& manager)
        : mPrevious(Foundation::FileManager::setDefaultManager(&manager)) {}
    ~ScopedFileManager() { Foundation::FileManager::setDefaultManager(mPrevious); }
    ScopedFileManager(const ScopedFileManager&) = delete;
    ScopedFileManager& operator=(const ScopedFileManager&) = delete;

private:
    Foundation::FileManager* mPrevious;
};

}  // namespace scribant::test
