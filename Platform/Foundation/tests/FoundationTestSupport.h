// Helpers shared by the Foundation tests: temporary directories, environment and log capture.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Foundation/Log.h"

namespace FoundationTest {

/// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "foundation-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        mPath = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        // Give back write permission a test took away, so that removal works.
        for (auto it = std::filesystem::recursive_directory_iterator(mPath, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec)) ::chmod(it->path().c_str(), 0755);
        }
        ::chmod(mPath.c_str(), 0755);
        std::filesystem::remove_all(mPath, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return mPath; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return mPath / relative; }

private:
    std::filesystem::path mPath;
};

/// Writes text to path, creating the directories on the way.
inline void writeFile(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

inline std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// Sets (or, with none, unsets) an environment variable and puts it back when destroyed; a change
/// of TZ also resets the time-zone state.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value) : mName(std::move(name)) {
        if (const char* old = std::getenv(mName.c_str())) mOld = old;
        apply(value);
    }
    ~ScopedEnv() { apply(mOld); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    void apply(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(mName.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(mName.c_str());
        }
        if (mName == "TZ") ::tzset();
    }
    std::string mName;
    std::optional<std::string> mOld;
};

/// Collects log messages while alive and restores the previous sink afterwards.
class LogCapture {
public:
    LogCapture() {
        mPrevious = Foundation::setLogSink([this](std::string_view message) {
            std::lock_guard lock(mMutex);
            mMessages.emplace_back(message);
        });
    }
    ~LogCapture() { Foundation::setLogSink(std::move(mPrevious)); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> messages() const {
        std::lock_guard lock(mMutex);
        return mMessages;
    }

private:
    mutable std::mutex mMutex;
    std::vector<std::string> mMessages;
    Foundation::LogSink mPrevious;
};

/// Runs command with sh and answers its exit status and standard output (with standard error).
struct CommandResult {
    int status;
    std::string output;
};
CommandResult runCommand(const std::string& command);

/// Single-quoted for sh.
std::string shellQuoted(const std::string& text);

}  // namespace FoundationTest
