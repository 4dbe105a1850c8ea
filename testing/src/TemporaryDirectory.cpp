// Making and removing temporary directories.
#include "TestSupport/TemporaryDirectory.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <system_error>

namespace TestSupport {

namespace {

// Where the owner's rights cannot come back, removal does what it can.
void makeWritable(const std::filesystem::path& directory) {
    std::error_code ignored;
    std::filesystem::permissions(directory, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
}

}  // namespace

TemporaryDirectory::TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "gleanery-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory " + pattern);
    mPath = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
    // A folder a test made read-only must be writable again for its entries to go; links are left
    // alone, since they may point out of the directory.
    makeWritable(mPath);
    std::error_code ec, ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(mPath, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->symlink_status(ignored).type() == std::filesystem::file_type::directory) makeWritable(it->path());
    }
    std::filesystem::remove_all(mPath, ignored);
}

}  // namespace TestSupport
