// The file manager and the home directory.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>


#include <gtest/gtest.h>

#include "Foundation/Bundle.h"
#include "Foundation/FileManager.h"
#include "TestSupport/Environment.h"
#include "TestSupport/Files.h"
#include "TestSupport/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using namespace Foundation;
using TestSupport::readFile;
using TestSupport::ScopedEnvironment;
using TestSupport::TemporaryDirectory;
using TestSupport::writeFile;

// Checks file reading and existence queries against real files in a temporary directory, then the
// swapping of the process-wide file manager, then the lookup of the home directory. The second
// test installs a subclass that refuses one path and loads a bundle through it, so the refusal has
// to travel through the default manager to show. That manager and the HOME variable are shared
// state, so each change is undone before its test ends.
TEST(FileManagerTest, ReadsWholeFilesAndAnswersNoneOtherwise) {
    TemporaryDirectory dir;
    // The prefix is 4 + 1 + 3 + 1 = 9 bytes, for 200009 in all; the explicit count carries the
    // copy past the embedded NUL.
    std::string bytes(9 + 200000, 'x');
    bytes.replace(0, 9, "with\0nul\n", 9);  // built in place: GCC 12 misreads the sum's bounds
    writeFile(dir / "data.bin", bytes);
    writeFile(dir / "empty", "");
    FileManager& files = FileManager::defaultManager();

    std::optional<ByteBuffer> data = files.contentsAtPath(dir / "data.bin");
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->view(), bytes);
    ASSERT_TRUE(files.contentsAtPath(dir / "empty").has_value());
    EXPECT_TRUE(files.contentsAtPath(dir / "empty")->empty());
    EXPECT_FALSE(files.contentsAtPath(dir / "missing").has_value());
    EXPECT_FALSE(files.contentsAtPath(dir.path()).has_value());  // a directory cannot be read

    EXPECT_TRUE(files.fileExistsAtPath(dir / "data.bin"));
    EXPECT_TRUE(files.fileExistsAtPath(dir.path()));
    EXPECT_FALSE(files.fileExistsAtPath(dir / "missing"));
    EXPECT_TRUE(files.isReadableFileAtPath(dir / "data.bin"));
    EXPECT_FALSE(files.isReadableFileAtPath(dir / "missing"));
    // Root passes permission checks whatever the mode bits say, so mode 0 would not make the file
    // unreadable.
    if (::geteuid() != 0) {
        ::chmod((dir / "data.bin").c_str(), 0);
        EXPECT_FALSE(files.isReadableFileAtPath(dir / "data.bin"));
        EXPECT_FALSE(files.contentsAtPath(dir / "data.bin").has_value());
    }
}

// Refuses to read one file, as a file the user may not read would be.
class Unreadable : public FileManager {
public:
    explicit Unreadable(fs::path path) : mPath(std::move(path)) {}
    bool isReadableFileAtPath(const fs::path& path) const override {
        // Compares the path as spelled, without resolving links, so callers must use the same form
        // as the stored one.
        return path != mPath && FileManager::isReadableFileAtPath(path);
    }
    std::optional<ByteBuffer> contentsAtPath(const fs::path& path) const override {
        if (path == mPath) return std::nullopt;
        return FileManager::contentsAtPath(path);
    }

private:
    fs::path mPath;
};

TEST(FileManagerTest, TheDefaultManagerCanBeReplaced) {
    TemporaryDirectory dir;
    const fs::path bundleDir = fs::canonical(dir.path()) / "Seam.plugin";
    writeFile(bundleDir / "Contents/Info.plist",
              "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>org.gleanery.tests.seam." +
                  dir.path().filename().string() + "</string></dict></plist>");
    Unreadable unreadable(bundleDir / "Contents/Info.plist");
    // The manager is installed by address and lives on this stack frame, so it must be replaced
    // before the test returns. EXPECT checks let a failure still reach that step.
    FileManager* previous = FileManager::setDefaultManager(&unreadable);
    EXPECT_EQ(&FileManager::defaultManager(), &unreadable);
    EXPECT_FALSE(FileManager::defaultManager().isReadableFileAtPath(bundleDir / "Contents/Info.plist"));
    EXPECT_EQ(Bundle::load(bundleDir), nullptr);  // bundles read through the default manager
    EXPECT_EQ(FileManager::setDefaultManager(nullptr), &unreadable);
    EXPECT_EQ(&FileManager::defaultManager(), previous);
    // The same directory now loads, so the earlier null came from the refused plist and not from a
    // malformed bundle.
    EXPECT_NE(Bundle::load(bundleDir), nullptr);
}

TEST(HomeDirectoryTest, HomeThenThePasswordDatabase) {
    passwd* entry = ::getpwuid(::getuid());
    // Copied at once, because a later password lookup may overwrite the entry that getpwuid
    // returned.
    const std::optional<fs::path> recorded = entry != nullptr ? std::optional<fs::path>(entry->pw_dir) : std::nullopt;
    {
        ScopedEnvironment home("HOME", std::string("/home/someone"));
        EXPECT_EQ(homeDirectory(), "/home/someone");
    }
    // An empty HOME and an unset one must both fall back to the recorded directory.
    for (std::optional<std::string> setting : {std::optional<std::string>(""), std::optional<std::string>()}) {
        ScopedEnvironment home("HOME", setting);
        if (recorded) {
            EXPECT_EQ(homeDirectory(), *recorded);
        } else {
            EXPECT_TRUE(homeDirectory().empty());
        }
    }
}

}  // namespace
