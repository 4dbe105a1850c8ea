// Helpers for the exporter tests: temporary folders, outside readers, and seams for the bundle,
// the file manager, the log and the user's language.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Foundation/Bundle.h"
#include "Foundation/ByteBuffer.h"
#include "Foundation/FileManager.h"
#include "Foundation/Log.h"

namespace scribant::test {

/// The bytes of a result, or "<none>" so that a missing buffer shows in a failed comparison.
std::string Bytes(const std::optional<Foundation::ByteBuffer>& buffer);

/// A fresh directory under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return mPath; }
    /// Writes bytes to name inside the directory and answers its path.
    std::filesystem::path write(const std::string& name, std::string_view bytes) const;

private:
    std::filesystem::path mPath;
};

void WriteFile(const std::filesystem::path& path, std::string_view bytes);
std::string ReadFile(const std::filesystem::path& path);

struct CommandResult {
    int status = -1;  // the exit status, or -1 when the command did not run to its end
    std::string output;
};
/// Runs command through the shell and collects its standard output.
CommandResult RunCommand(const std::string& command);
/// Whether program is found on PATH.
bool HaveProgram(const std::string& program);
/// Quotes text for the shell.
std::string ShellQuoted(const std::string& text);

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
    TempDir mDir;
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

/// Collects every log message written during the scope.
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
    const std::vector<std::string>& messages() const { return mMessages; }

private:
    std::vector<std::string> mMessages;
    Foundation::LogSink mPrevious;
};

/// Sets LANGUAGE for the scope.
class ScopedLanguage {
public:
    explicit ScopedLanguage(const std::string& language);
    ~ScopedLanguage();
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

private:
    std::optional<std::string> mPrevious;
};

}  // namespace scribant::test
