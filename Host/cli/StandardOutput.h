// An export bound for standard output: written to a private folder, then copied to descriptor 1.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Cli {

/// Writes all of bytes to fd, again after interruptions; false with errno set on failure.
bool writeAll(int fd, std::string_view bytes);

/// The plug-in writes a file by replacing it, which would leave a shell's redirection (a file
/// opened with > or >>) behind; so the export is written to a file of our own in a private
/// folder, and its bytes are then copied to descriptor 1, wherever that leads.
class StandardOutputStage {
public:
    StandardOutputStage() = default;
    StandardOutputStage(const StandardOutputStage&) = delete;
    StandardOutputStage& operator=(const StandardOutputStage&) = delete;
    /// Removes the folder with what it holds.
    ~StandardOutputStage();

    /// Makes the folder (in TMPDIR, else /tmp) and answers the path of name in it; empty, with
    /// error set, when it cannot.
    std::filesystem::path make(std::string_view name, std::string* error);
    /// Copies the file to standard output, removing the folder first so that a reader that stops
    /// early (and the SIGPIPE that ends us then) leaves nothing behind; false with error set.
    bool copyToStandardOutput(std::string* error);

private:
    void remove();
    std::filesystem::path mFolder;
    std::filesystem::path mFile;
};

}  // namespace Cli
