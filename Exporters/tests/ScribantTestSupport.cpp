// Helpers for the exporter tests.
#include "ScribantTestSupport.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "Scribant/Scribant.h"

namespace scribant::test {

std::string Bytes(const std::optional<Foundation::ByteBuffer>& buffer) {
    return buffer ? std::string(buffer->view()) : std::string("<none>");
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "scribant-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
    mPath = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

std::filesystem::path TempDir::write(const std::string& name, std::string_view bytes) const {
    const std::filesystem::path path = mPath / name;
    WriteFile(path, bytes);
    return path;
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

CommandResult RunCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    std::array<char, 4096> chunk{};
    std::size_t got = 0;
    while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) result.output.append(chunk.data(), got);
    const int status = pclose(pipe);
    if (status != -1 && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    return result;
}

bool HaveProgram(const std::string& program) {
    return RunCommand("command -v " + ShellQuoted(program) + " >/dev/null 2>&1").status == 0;
}

std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

ScopedBundleSwap::ScopedBundleSwap(const std::optional<std::filesystem::path>& replacement) {
    Foundation::Bundle* real = Scribant::GetBundle();
    if (real == nullptr) throw std::runtime_error("the library's bundle is not loaded");
    mRealPath = real->bundlePath();
    Foundation::Bundle::removeFromLoaded(real);
    if (replacement) {
        mReplacement = Foundation::Bundle::load(*replacement);
        if (mReplacement == nullptr) {
            Foundation::Bundle::load(mRealPath);
            throw std::runtime_error("cannot load the bundle at " + replacement->string());
        }
    }
}

ScopedBundleSwap::~ScopedBundleSwap() {
    if (mReplacement != nullptr) Foundation::Bundle::removeFromLoaded(mReplacement);
    Foundation::Bundle::load(mRealPath);
}

FrameworkCopy::FrameworkCopy() : mPath(mDir.path() / "Scribant.framework") {
    const Foundation::Bundle* real = Scribant::GetBundle();
    if (real == nullptr) throw std::runtime_error("the library's bundle is not loaded");
    std::filesystem::create_directories(mPath);
    std::filesystem::copy_file(real->bundlePath() / "Info.plist", mPath / "Info.plist");
    std::filesystem::copy(real->resourcePath(), mPath / "Resources", std::filesystem::copy_options::recursive);
}

ScopedLogCapture::ScopedLogCapture()
    : mPrevious(Foundation::setLogSink([this](std::string_view message) { mMessages.emplace_back(message); })) {}

ScopedLogCapture::~ScopedLogCapture() { Foundation::setLogSink(mPrevious); }

ScopedLanguage::ScopedLanguage(const std::string& language) {
    if (const char* previous = std::getenv("LANGUAGE")) mPrevious = previous;
    setenv("LANGUAGE", language.c_str(), 1);
}

ScopedLanguage::~ScopedLanguage() {
    if (mPrevious) {
        setenv("LANGUAGE", mPrevious->c_str(), 1);
    } else {
        unsetenv("LANGUAGE");
    }
}

}  // namespace scribant::test
