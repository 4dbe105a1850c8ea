// The file manager, the home directory and writing destination files.
#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include <gtest/gtest.h>

#include "Foundation/Bundle.h"
#include "Foundation/DestinationFile.h"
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

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : mOld(::umask(mask)) {}
    ~ScopedUmask() { ::umask(mOld); }

private:
    mode_t mOld;
};

TEST(FileManagerTest, ReadsWholeFilesAndAnswersNoneOtherwise) {
    TemporaryDirectory dir;
    const std::string bytes = std::string("with\0nul\n", 9) + std::string(200000, 'x');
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
    FileManager* previous = FileManager::setDefaultManager(&unreadable);
    EXPECT_EQ(&FileManager::defaultManager(), &unreadable);
    EXPECT_FALSE(FileManager::defaultManager().isReadableFileAtPath(bundleDir / "Contents/Info.plist"));
    EXPECT_EQ(Bundle::load(bundleDir), nullptr);  // bundles read through the default manager
    EXPECT_EQ(FileManager::setDefaultManager(nullptr), &unreadable);
    EXPECT_EQ(&FileManager::defaultManager(), previous);
    EXPECT_NE(Bundle::load(bundleDir), nullptr);
}

TEST(HomeDirectoryTest, HomeThenThePasswordDatabase) {
    passwd* entry = ::getpwuid(::getuid());
    const std::optional<fs::path> recorded = entry != nullptr ? std::optional<fs::path>(entry->pw_dir) : std::nullopt;
    {
        ScopedEnvironment home("HOME", std::string("/home/someone"));
        EXPECT_EQ(homeDirectory(), "/home/someone");
    }
    for (std::optional<std::string> setting : {std::optional<std::string>(""), std::optional<std::string>()}) {
        ScopedEnvironment home("HOME", setting);
        if (recorded) {
            EXPECT_EQ(homeDirectory(), *recorded);
        } else {
            EXPECT_TRUE(homeDirectory().empty());
        }
    }
}

TEST(DestinationFileTest, WritesANewFileOnlyWhenCommitted) {
    TemporaryDirectory dir;
    ScopedUmask mask(022);
    const fs::path destination = dir / "out.csv";
    std::string error;
    std::optional<DestinationFile> file = DestinationFile::open(destination, &error);
    ASSERT_TRUE(file.has_value()) << error;
    EXPECT_EQ(file->destination(), destination);
    ASSERT_TRUE(file->write("\"a\",", &error)) << error;
    ASSERT_TRUE(file->write(std::string(100000, 'b'), &error)) << error;
    EXPECT_FALSE(fs::exists(destination));  // nothing is in place before the commit
    ASSERT_EQ(namesIn(dir.path()).size(), 1u);
    EXPECT_EQ(namesIn(dir.path())[0].rfind(".out.csv.", 0), 0u) << namesIn(dir.path())[0];

    ASSERT_TRUE(file->commit(&error)) << error;
    EXPECT_EQ(readFile(destination), "\"a\"," + std::string(100000, 'b'));
    EXPECT_EQ(modeOf(destination), 0644u);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.csv"});
}

TEST(DestinationFileTest, ReplacingKeepsTheModeOfTheOldFile) {
    for (mode_t mode : {0600u, 0640u, 0664u}) {
        TemporaryDirectory dir;
        ScopedUmask mask(022);
        const fs::path destination = dir / "photos.plist";
        writeFile(destination, "old contents that are longer");
        ::chmod(destination.c_str(), mode);
        std::string error;
        std::optional<DestinationFile> file = DestinationFile::open(destination, &error);
        ASSERT_TRUE(file.has_value()) << error;
        ASSERT_TRUE(file->write("new", &error)) << error;
        ASSERT_TRUE(file->commit(&error)) << error;
        EXPECT_EQ(readFile(destination), "new");
        EXPECT_EQ(modeOf(destination), mode);
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"photos.plist"});
    }
}

TEST(DestinationFileTest, ASymbolicLinkKeepsPointingAtTheReplacedFile) {
    TemporaryDirectory dir;
    writeFile(dir / "real/target.txt", "old");
    fs::create_symlink("real/target.txt", dir / "link.txt");
    fs::create_symlink("link.txt", dir / "link-to-link.txt");
    fs::create_symlink("real/new.txt", dir / "dangling.txt");
    for (const char* name : {"link.txt", "link-to-link.txt", "dangling.txt"}) {
        std::string error;
        std::optional<DestinationFile> file = DestinationFile::open(dir / name, &error);
        ASSERT_TRUE(file.has_value()) << error;
        ASSERT_TRUE(file->write(name, &error)) << error;
        ASSERT_TRUE(file->commit(&error)) << error;
        EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
        EXPECT_EQ(readFile(dir / name), name);
    }
    EXPECT_EQ(readFile(dir / "real/target.txt"), "link-to-link.txt");
    EXPECT_EQ(readFile(dir / "real/new.txt"), "dangling.txt");
    EXPECT_EQ(namesIn(dir / "real"), (std::vector<std::string>{"new.txt", "target.txt"}));
}

TEST(DestinationFileTest, OpenFailuresNameThePathAndTheReason) {
    TemporaryDirectory dir;
    writeFile(dir / "plain-file", "x");
    fs::create_directory(dir / "a-directory");
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    struct Case {
        fs::path destination;
        std::string reason;
    };
    const Case cases[] = {
        {dir / "missing/out.csv", "No such file or directory"},
        {dir / "plain-file/out.csv", "Not a directory"},
        {dir / "a-directory", "Is a directory"},
        {dir / "loop-a", "Too many levels of symbolic links"},
        {"", "No such file or directory"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(DestinationFile::open(c.destination, &error).has_value()) << c.destination;
        EXPECT_EQ(error, c.destination.string() + ": " + c.reason);
    }
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"a-directory", "loop-a", "loop-b", "plain-file"}));
}

TEST(DestinationFileTest, PermissionsAreHonouredAsByFopen) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
    TemporaryDirectory dir;
    writeFile(dir / "locked/out.csv", "old");
    writeFile(dir / "read-only.csv", "old");
    ::chmod((dir / "read-only.csv").c_str(), 0444);
    ::chmod((dir / "locked").c_str(), 0555);
    for (const fs::path& destination : {dir / "locked/new.csv", dir / "locked/out.csv", dir / "read-only.csv"}) {
        std::string error;
        EXPECT_FALSE(DestinationFile::open(destination, &error).has_value()) << destination;
        EXPECT_EQ(error, destination.string() + ": Permission denied");
    }
    EXPECT_EQ(readFile(dir / "locked/out.csv"), "old");
    EXPECT_EQ(readFile(dir / "read-only.csv"), "old");
}

TEST(DestinationFileTest, AFailureHalfWayLeavesTheOldFileAndNoTemporary) {
    TemporaryDirectory dir;
    const fs::path destination = dir / "export.csv";
    const std::string old(3000, 'o');
    writeFile(destination, old);

    // The file-size limit makes the second write fail part-way, as a full disk would.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        std::optional<DestinationFile> file = DestinationFile::open(destination, &error);
        if (!file) ::_exit(10);
        if (!file->write(std::string(600, 'n'), &error)) ::_exit(11);
        if (file->write(std::string(600, 'n'), &error)) ::_exit(12);
        if (error != destination.string() + ": File too large") ::_exit(13);
        if (file->commit(&error)) ::_exit(14);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 open, 11 first write, 12 second write, 13 message, 14 commit";
    EXPECT_EQ(readFile(destination), old);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"export.csv"});
}

TEST(DestinationFileTest, AbandonedOrDroppedFilesLeaveTheDestinationAsItWas) {
    TemporaryDirectory dir;
    const fs::path destination = dir / "keep.txt";
    writeFile(destination, "old");
    std::string error;
    {
        std::optional<DestinationFile> file = DestinationFile::open(destination, &error);
        ASSERT_TRUE(file.has_value()) << error;
        ASSERT_TRUE(file->write("new", &error));
        file->abandon();
        EXPECT_FALSE(file->write("more", &error));
        EXPECT_FALSE(file->commit(&error));
    }
    {
        std::optional<DestinationFile> file = DestinationFile::open(destination, &error);
        ASSERT_TRUE(file.has_value()) << error;
        ASSERT_TRUE(file->write("new", &error));
        DestinationFile moved(std::move(*file));
        file.reset();  // the moved-from file removes nothing
        ASSERT_EQ(namesIn(dir.path()).size(), 2u);
    }  // dropped without a commit
    EXPECT_EQ(readFile(destination), "old");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"keep.txt"});

    std::optional<DestinationFile> file = DestinationFile::open(destination, &error);
    ASSERT_TRUE(file.has_value()) << error;
    DestinationFile moved(std::move(*file));
    ASSERT_TRUE(moved.write("moved", &error)) << error;
    ASSERT_TRUE(moved.commit(&error)) << error;
    EXPECT_EQ(readFile(destination), "moved");
}

TEST(DestinationFileTest, APipeIsWrittenDirectly) {
    TemporaryDirectory dir;
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string bytes(300000, 'p');  // more than a pipe holds at once
    std::string received;
    std::thread reader([&] {
        int fd = ::open(fifo.c_str(), O_RDONLY);
        char buffer[8192];
        ssize_t got;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<std::size_t>(got));
        ::close(fd);
    });
    std::string error;
    std::optional<DestinationFile> file = DestinationFile::open(fifo, &error);
    if (!file) {
        // Let the reader's open return, so that a failure does not hang the test.
        for (int tries = 0; tries < 500; ++tries) {
            int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    bool written = file && file->write(bytes, &error) && file->commit(&error);
    file.reset();
    reader.join();
    EXPECT_TRUE(written) << error;
    EXPECT_EQ(received, bytes);
    struct stat info {};
    ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"pipe"});
}

// /dev/stdout, /dev/fd/N and /proc/self/fd/N name files that are already open: a pipe must be written
// (its link text is no path), and a shell's redirected file must get the bytes, not be replaced.
TEST(DestinationFileTest, AnOpenFileNamedThroughProcOrDevFdIsWrittenInPlace) {
    for (const std::string prefix : {"/proc/self/fd/", "/dev/fd/"}) {
        SCOPED_TRACE(prefix);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        std::string error;
        std::optional<DestinationFile> file = DestinationFile::open(prefix + std::to_string(ends[1]), &error);
        ASSERT_TRUE(file.has_value()) << error;
        ASSERT_TRUE(file->write("through the pipe", &error)) << error;
        ASSERT_TRUE(file->commit(&error)) << error;
        ::close(ends[1]);
        char buffer[64];
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        ::close(ends[0]);
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got > 0 ? got : 0)), "through the pipe");

        TemporaryDirectory dir;
        const fs::path redirected = dir / "out.txt";
        writeFile(redirected, "kept\n");
        struct stat before {};
        ASSERT_EQ(::stat(redirected.c_str(), &before), 0);
        const int fd = ::open(redirected.c_str(), O_WRONLY | O_APPEND);  // as a shell's >> opens it
        ASSERT_GE(fd, 0);
        std::optional<DestinationFile> appended = DestinationFile::open(prefix + std::to_string(fd), &error);
        ASSERT_TRUE(appended.has_value()) << error;
        ASSERT_TRUE(appended->write("added", &error) && appended->commit(&error)) << error;
        ::close(fd);
        struct stat after {};
        ASSERT_EQ(::stat(redirected.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(readFile(redirected), "kept\nadded");
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.txt"});
    }
}

}  // namespace
