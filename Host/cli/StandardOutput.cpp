// Staging an export for standard output, and copying it there.
#include "StandardOutput.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Foundation/FileManager.h"

namespace Cli {

namespace fs = std::filesystem;

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

StandardOutputStage::~StandardOutputStage() { remove(); }

fs::path StandardOutputStage::make(std::string_view name, std::string* error) {
    std::error_code failure;
    fs::path base = fs::temp_directory_path(failure);
    if (failure) base = "/tmp";
    std::string pattern = (base / "gleanery-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        *error = "cannot make a temporary folder in " + base.string() + ": " + std::strerror(errno);
        return {};
    }
    mFolder = pattern;
    mFile = mFolder / name;
    return mFile;
}

bool StandardOutputStage::copyToStandardOutput(std::string* error) {
    const auto bytes = Foundation::FileManager::defaultManager().contentsAtPath(mFile);
    remove();
    if (!bytes) {
        *error = "cannot read the export back from " + mFile.string();
        return false;
    }
    if (!writeAll(STDOUT_FILENO, bytes->view())) {
        *error = std::string("standard output: ") + std::strerror(errno);
        return false;
    }
    return true;
}

void StandardOutputStage::remove() {
    std::error_code ignored;
    if (!mFolder.empty()) fs::remove_all(mFolder, ignored);
    mFolder.clear();
}

}  // namespace Cli
