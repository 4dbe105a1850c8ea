// PhotoFolderSource as a host uses it: the walk, damaged files and warnings, bad paths, failing workers.
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <new>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "ExportHost/ExportImageSource.h"
#include "PhotoTestSupport.h"
#include "TestSupport/Files.h"
#include "TestSupport/TemporaryDirectory.h"
#include "UsableCores.h"

namespace {

using namespace PhotoTest;
using TestSupport::readFile;
using TestSupport::TemporaryDirectory;
using TestSupport::writeFile;

std::vector<std::string> pathsOf(const std::vector<Answers>& all) {
    std::vector<std::string> paths;
    for (const auto& answers : all) paths.push_back(answers.path);
    return paths;
}

// A JPEG whose Exif block points its first IFD far past the end: Exiv2 gives up on the whole file.
std::string withBadExifOffset(const std::string& jpeg) {
    std::string app1 = "\xFF\xE1";
    app1 += '\0';
    app1 += static_cast<char>(2 + 6 + 8);
    app1 += std::string("Exif\0\0", 6) + std::string("II*\0", 4) + std::string("\x00\xFF\xFF\xFF", 4);
    return jpeg.substr(0, 2) + app1 + jpeg.substr(2);
}

// A JPEG whose first segment is an XMP packet that is not well-formed XML.
std::string withBadXmp(const std::string& jpeg) {
    const std::string packet = std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
                               "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF><unclosed";
    std::string segment = "\xFF\xE1";
    segment += static_cast<char>((packet.size() + 2) >> 8);
    segment += static_cast<char>((packet.size() + 2) & 0xFF);
    return jpeg.substr(0, 2) + segment + packet + jpeg.substr(2);
}

std::string randomBytes(std::size_t count) {
    std::mt19937 generator(20240601);
    std::string bytes(count, '\0');
    for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
    bytes[0] = 'R';  // not a JPEG, TIFF or BMP start, whatever the generator gives
    return bytes;
}

TEST(PhotoWalk, FoldersInByteOrderHiddenSkippedLinksToFoldersNotFollowed) {
    TemporaryDirectory dir;
    std::filesystem::create_directories(dir / "b/inner");
    makePhoto(dir / "b/inner/c.jpg", Kind::Jpeg);
    makePhoto(dir / "B.jpg", Kind::Jpeg);
    makePhoto(dir / "a.jpg", Kind::Jpeg);
    makePhoto(dir / "\xC3\xA9t\xC3\xA9.jpg", Kind::Jpeg);  // "été": sorts after ASCII by its bytes
    makePhoto(dir / "a b.png", Kind::Png);
    makePhoto(dir / ".hidden.jpg", Kind::Jpeg);
    std::filesystem::create_directories(dir / ".hidden-folder");
    makePhoto(dir / ".hidden-folder/inside.jpg", Kind::Jpeg);
    std::filesystem::create_directory_symlink("..", dir / "b/inner/up");  // a loop
    std::filesystem::create_directory_symlink(dir.path(), dir / "b/again");
    TemporaryDirectory elsewhere;
    makePhoto(elsewhere / "outside.jpg", Kind::Jpeg);
    std::filesystem::create_directory_symlink(elsewhere.path(), dir / "b/elsewhere");
    std::filesystem::create_symlink("../a.jpg", dir / "b/link-to-a.jpg");  // the same file again
    std::filesystem::create_hard_link(dir / "B.jpg", dir / "b/hard-link.jpg");
    writeFile(dir / "notes.txt", "not a photo\n");
    writeSidecar(dir / "orphan.xmp", "");

    auto opened = openSource({dir.path()}, 1);
    ASSERT_TRUE(opened);
    const std::string root = dir.path().string();
    EXPECT_EQ(pathsOf(opened->readAll()),
              (std::vector<std::string>{root + "/B.jpg", root + "/a b.png", root + "/a.jpg", root + "/b/inner/c.jpg",
                                        root + "/\xC3\xA9t\xC3\xA9.jpg"}));
    EXPECT_TRUE(opened->warnings.empty()) << opened->warnings.front();
}

// Only regular files of ordinary file systems are read: a FIFO, a socket, a file the kernel makes up
// (procfs, where reading /proc/kmsg takes the kernel's log), or a link to one is passed over with a
// warning naming it, and never opened for reading.
TEST(PhotoWalk, SpecialFilesAndLinksToThemArePassedOverWithAWarningEach) {
    TemporaryDirectory dir;
    makePhoto(dir / "good.jpg", Kind::Jpeg);
    std::filesystem::create_symlink("/proc/self/status", dir / "status.jpg");
    std::filesystem::create_symlink("/proc/self/status", dir / "status");
    ASSERT_EQ(::mkfifo((dir / "pipe.jpg").c_str(), 0600), 0);
    std::filesystem::create_symlink("pipe.jpg", dir / "pipe-link.jpg");
    // A writer holds the FIFO open with something in it: a reader would not block, but take it.
    const int writer = ::open((dir / "pipe.jpg").c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, "kept", 4), 4);
    std::filesystem::create_directory_symlink("/proc/self", dir / "proc");  // a link to a folder: unfollowed

    auto opened = openSource({dir.path()}, 2);
    ASSERT_TRUE(opened);
    EXPECT_EQ(pathsOf(opened->readAll()), std::vector<std::string>{(dir / "good.jpg").string()});
    const std::string fifo = "a FIFO, not a regular file; not read";
    const std::string proc = "a file of procfs, not of an ordinary file system; not read";
    EXPECT_EQ(opened->warnings, (std::vector<std::string>{(dir / "pipe-link.jpg").string() + ": " + fifo,
                                                          (dir / "pipe.jpg").string() + ": " + fifo,
                                                          (dir / "status").string() + ": " + proc,
                                                          (dir / "status.jpg").string() + ": " + proc}));
    char kept[8] = {};
    EXPECT_EQ(::read(writer, kept, sizeof kept), 4);
    EXPECT_EQ(std::string(kept), "kept");
    ::close(writer);
}

TEST(PhotoWalk, GivenPathsInTheOrderGivenEachFileOnce) {
    TemporaryDirectory dir;
    std::filesystem::create_directories(dir / "one");
    std::filesystem::create_directories(dir / "two");
    makePhoto(dir / "one/x.jpg", Kind::Jpeg);
    makePhoto(dir / "one/y.jpg", Kind::Jpeg);
    makePhoto(dir / "two/z.jpg", Kind::Jpeg);
    const std::string root = dir.path().string();

    // Relative paths become absolute; "." steps go; a file given before its folder comes first.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    auto opened = openSource({"two", "./one/y.jpg", "one", dir / "two"}, 1);
    std::filesystem::current_path(previous);
    ASSERT_TRUE(opened);
    EXPECT_EQ(pathsOf(opened->readAll()),
              (std::vector<std::string>{root + "/two/z.jpg", root + "/one/y.jpg", root + "/one/x.jpg"}));
}

TEST(PhotoWalk, PhotosAreFoundByContentNotByName) {
    TemporaryDirectory dir;
    makePhoto(dir / "jpeg-without-extension", Kind::Jpeg);
    makePhoto(dir / "png-named.jpg", Kind::Png);
    makePhoto(dir / "tiff.dat", Kind::Tiff);
    writeFile(dir / "text.txt", "hello\n");
    writeFile(dir / "empty.dat", "");
    std::filesystem::create_directory(dir / "folder.jpg");
    writeSidecar(dir / "named-like-a-photo.jpg.xmp", "");

    auto opened = openSource({dir.path()}, 1);
    ASSERT_TRUE(opened);
    const auto all = opened->readAll();
    ASSERT_EQ(all.size(), 3u);
    const std::string root = dir.path().string();
    EXPECT_EQ(all[0].path, root + "/jpeg-without-extension");
    EXPECT_EQ(all[0].format, "jpg");
    EXPECT_EQ(all[0].title, "jpeg-without-extension");
    EXPECT_EQ(all[1].path, root + "/png-named.jpg");
    EXPECT_EQ(all[1].format, "png");
    EXPECT_EQ(all[2].path, root + "/tiff.dat");
    EXPECT_EQ(all[2].format, "tiff");
}

TEST(PhotoSourceErrors, BadGivenPathIsAnErrorThatNamesIt) {
    TemporaryDirectory dir;
    makePhoto(dir / "ok.jpg", Kind::Jpeg);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "locked");
    RefusingFileManager refusing({(dir / "locked").string(), (dir / "refused.jpg").string()});
    makePhoto(dir / "refused.jpg", Kind::Jpeg);
    std::filesystem::create_symlink("gone.jpg", dir / "dangling.jpg");

    struct Case {
        std::filesystem::path path;
        std::string error;
    };
    const Case cases[] = {
        {dir / "missing.jpg", (dir / "missing.jpg").string() + ": No such file or directory"},
        {dir / "missing/deeper", (dir / "missing/deeper").string() + ": No such file or directory"},
        {dir / "pipe", (dir / "pipe").string() + ": not a file or folder"},
        {"/proc/self/status", "/proc/self/status: a file of procfs, not of an ordinary file system"},
        {"/proc/self/fdinfo", "/proc/self/fdinfo: a folder of procfs, not of an ordinary file system"},
        {dir / "locked", (dir / "locked").string() + ": Permission denied"},
        {dir / "refused.jpg", (dir / "refused.jpg").string() + ": Permission denied"},
        {dir / "dangling.jpg", (dir / "dangling.jpg").string() + ": No such file or directory"},
        {"", "'': No such file or directory"},
    };
    for (const auto& c : cases) {
        PhotoFolderSource::Options options;
        options.warn = [](const std::string& warning) { ADD_FAILURE() << "unexpected warning " << warning; };
        const auto opened = PhotoFolderSource::open({dir / "ok.jpg", c.path}, options);
        ASSERT_FALSE(opened) << c.path;
        EXPECT_EQ(opened.error().message, c.error);
    }
}

// Paths read from a list are taken as a folder's entries are: what is amiss warns, the rest is read.
TEST(PhotoSourceErrors, ListedPathsThatAreMissingOrUnreadableWarnAndTheOthersAreRead) {
    TemporaryDirectory dir;
    makePhoto(dir / "ok.jpg", Kind::Jpeg);
    makePhoto(dir / "refused.jpg", Kind::Jpeg);
    std::filesystem::create_directory(dir / "locked");
    std::filesystem::create_directory(dir / "folder");
    makePhoto(dir / "folder/inside.jpg", Kind::Jpeg);
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink("gone.jpg", dir / "dangling.jpg");
    RefusingFileManager refusing({(dir / "locked").string(), (dir / "refused.jpg").string()});
    const auto path = [&](const char* name) { return (dir / name).string(); };

    PhotoFolderSource::Options options;
    options.workers = 2;
    auto opened = openSource({dir / "ok.jpg"}, options,
                             {dir / "missing.jpg", dir / "dangling.jpg", dir / "pipe", dir / "locked",
                              dir / "refused.jpg", dir / "folder", dir / "ok.jpg"});
    ASSERT_TRUE(opened);
    const auto all = opened->readAll();
    // The dangling link and the unreadable file stay photos, as in a folder; the named file comes first, once.
    EXPECT_EQ(pathsOf(all), (std::vector<std::string>{path("ok.jpg"), path("dangling.jpg"), path("refused.jpg"),
                                                      path("folder/inside.jpg")}));
    EXPECT_EQ(all[2].title, "refused");
    const std::vector<std::string> warnedAbout = {"missing.jpg: No such file or directory", "pipe: not a file or folder",
                                                  "locked: Permission denied", "dangling.jpg: ",
                                                  "refused.jpg: Permission denied"};
    for (const std::string& warning : warnedAbout) {
        const auto said = std::count_if(opened->warnings.begin(), opened->warnings.end(),
                                        [&](const std::string& w) { return w.starts_with(path("") + warning); });
        EXPECT_EQ(said, 1) << warning;
    }
    EXPECT_EQ(opened->warnings.size(), warnedAbout.size()) << ::testing::PrintToString(opened->warnings);
}

TEST(PhotoSourceErrors, UnreadableFolderBelowAndUnreadablePhotoWarn) {
    TemporaryDirectory dir;
    std::filesystem::create_directories(dir / "locked");
    makePhoto(dir / "locked/hidden-away.jpg", Kind::Jpeg);
    makePhoto(dir / "refused.jpg", Kind::Jpeg);
    applyMetadata(dir / "refused.jpg", {"set Xmp.dc.title Never read"});
    makePhoto(dir / "fine.jpg", Kind::Jpeg);
    RefusingFileManager refusing({(dir / "locked").string(), (dir / "refused.jpg").string()});

    auto opened = openSource({dir.path()}, 2);
    ASSERT_TRUE(opened);
    const auto all = opened->readAll();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].path, (dir / "refused.jpg").string());
    EXPECT_EQ(all[1].title, "refused");
    EXPECT_EQ(opened->warnings, (std::vector<std::string>{(dir / "locked").string() + ": Permission denied",
                                                          (dir / "refused.jpg").string() + ": Permission denied"}));
}

// A chain of folders below top whose paths grow past PATH_MAX, made and removed step by step from each
// folder's descriptor (no path call can name its deep end).
class DeepFolders {
public:
    DeepFolders(const std::filesystem::path& top, std::string name, int levels) : mName(std::move(name)) {
        mFolders.push_back(::open(top.c_str(), O_DIRECTORY | O_CLOEXEC));
        for (int level = 0; level < levels && mFolders.back() >= 0; ++level) {
            if (::mkdirat(mFolders.back(), mName.c_str(), 0700) != 0) break;
            mFolders.push_back(::openat(mFolders.back(), mName.c_str(), O_DIRECTORY | O_CLOEXEC));
        }
        EXPECT_EQ(mFolders.size(), static_cast<std::size_t>(levels) + 1) << std::strerror(errno);
    }
    ~DeepFolders() {
        for (std::size_t at = mFolders.size() - 1; at > 0; --at) {
            ::close(mFolders[at]);
            EXPECT_EQ(::unlinkat(mFolders[at - 1], mName.c_str(), AT_REMOVEDIR), 0) << std::strerror(errno);
        }
        ::close(mFolders[0]);
    }
    DeepFolders(const DeepFolders&) = delete;
    DeepFolders& operator=(const DeepFolders&) = delete;

private:
    std::string mName;
    std::vector<int> mFolders;
};

// A folder whose path is too long to name says so, not that it is not allowed; the rest is read.
TEST(PhotoSourceErrors, AFolderTooDeepToNameIsWarnedAboutWithItsOwnReason) {
    TemporaryDirectory dir;
    makePhoto(dir / "top.jpg", Kind::Jpeg);
    const std::string step(200, 'd');
    const DeepFolders deep(dir.path(), step, PATH_MAX / 200 + 2);
    std::string tooLong = dir.path().string();
    while (tooLong.size() < PATH_MAX) tooLong += "/" + step;

    auto opened = openSource({dir.path()}, 1);
    ASSERT_TRUE(opened);
    EXPECT_EQ(pathsOf(opened->readAll()), std::vector<std::string>{(dir / "top.jpg").string()});
    EXPECT_EQ(opened->warnings, std::vector<std::string>{tooLong + ": " + std::strerror(ENAMETOOLONG)});
}

// Damaged and odd files: which stay photos, what they answer, and one warning each naming the file.
TEST(PhotoSourceDamage, DamagedFilesStayPhotosWithOneWarningEach) {
    TemporaryDirectory dir;
    makePhoto(dir / "good.jpg", Kind::Jpeg, 80, 60);
    applyMetadata(dir / "good.jpg", {"set Xmp.dc.title Good", "set Xmp.xmp.Rating 4",
                                     "set Exif.Photo.DateTimeOriginal Ascii 2015:06:07 08:09:10"});
    const std::string good = readFile(dir / "good.jpg").value();
    writeFile(dir / "empty.jpg", "");
    writeFile(dir / "cut-in-exif.jpg", good.substr(0, 40));
    writeFile(dir / "cut-in-pixels.jpg", good.substr(0, good.size() - 200));
    writeFile(dir / "random.jpg", randomBytes(4096));
    writeFile(dir / "bad-exif.jpg", withBadExifOffset(good));
    writeFile(dir / "bad-xmp.jpg", withBadXmp(good));
    writeFile(dir / "caf\xE9-latin1-name.jpg", good);  // not valid UTF-8
    std::filesystem::create_symlink("gone.jpg", dir / "dangling.jpg");
    writeFile(dir / "random.dat", randomBytes(100));  // unknown content, no image extension: no photo
    makePhoto(dir / "whole.png", Kind::Png, 80, 60);
    const std::string png = readFile(dir / "whole.png").value();
    std::filesystem::remove(dir / "whole.png");
    writeFile(dir / "cut-in-data.png", png.substr(0, png.size() / 2));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (!entry.is_symlink()) setModified(entry.path(), at(2020, 2, 2, 2, 2, 2, 0));

    struct Expected {
        std::string name, title, date, format, size;
        bool warns;
    };
    const std::string mtime = "2020-02-02T02:02:02Z", taken = "2015-06-07T04:39:10Z";
    const std::vector<Expected> expected = {
        {"bad-exif.jpg", "bad-exif", mtime, "jpg", "0x0", true},
        {"bad-xmp.jpg", "bad-xmp", taken, "jpg", "80x60", true},  // its Exif survives
        {"caf\xE9-latin1-name.jpg", "Good", taken, "jpg", "80x60", false},
        {"cut-in-data.png", "cut-in-data", mtime, "png", "80x60", true},  // the header still gives the size
        {"cut-in-exif.jpg", "cut-in-exif", mtime, "jpg", "0x0", true},
        {"cut-in-pixels.jpg", "Good", taken, "jpg", "80x60", false},  // metadata comes before the pixels
        {"dangling.jpg", "dangling", "", "none", "0x0", true},
        {"empty.jpg", "empty", mtime, "none", "0x0", true},
        {"good.jpg", "Good", taken, "jpg", "80x60", false},
        {"random.jpg", "random", mtime, "none", "0x0", true},
    };

    for (unsigned workers : {1u, 3u}) {
        SCOPED_TRACE(workers);
        auto opened = openSource({dir.path()}, workers);
        ASSERT_TRUE(opened);
        const auto all = opened->readAll();
        ASSERT_EQ(all.size(), expected.size());
        std::size_t warnings = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const std::string path = (dir / expected[i].name).string();
            EXPECT_EQ(all[i].path, path);
            EXPECT_EQ(all[i].title, expected[i].title) << path;
            if (!expected[i].date.empty()) {
                EXPECT_EQ(all[i].date, expected[i].date) << path;
            }
            EXPECT_EQ(all[i].format, expected[i].format) << path;
            EXPECT_EQ(all[i].size, expected[i].size) << path;
            const auto named = std::count_if(opened->warnings.begin(), opened->warnings.end(),
                                             [&](const std::string& w) { return w.rfind(path + ": ", 0) == 0; });
            EXPECT_EQ(named, expected[i].warns ? 1 : 0) << path;
            warnings += static_cast<std::size_t>(named);
        }
        EXPECT_EQ(warnings, opened->warnings.size());
    }
}

// A sidecar beyond the size limit is not read: the photo answers from its own XMP, and a warning names
// the sidecar. One just below the limit is still read.
TEST(PhotoSourceDamage, AnOversizedSidecarIsPassedOver) {
    TemporaryDirectory dir;
    struct Case {
        std::string name;
        std::size_t padding;
        std::string title;
    };
    const Case cases[] = {{"huge", 5u << 20, "inside"}, {"large", 3u << 20, "outside"}};
    for (const Case& c : cases) {
        makePhoto(dir / (c.name + ".jpg"), Kind::Jpeg);
        applyMetadata(dir / (c.name + ".jpg"), {"set Xmp.dc.title inside"});
        writeSidecar(dir / (c.name + ".jpg.xmp"),
                     "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>outside</rdf:li></rdf:Alt></dc:title>");
        // Whitespace after the packet keeps it valid XMP.
        writeFile(dir / (c.name + ".jpg.xmp"), readFile(dir / (c.name + ".jpg.xmp")).value() + std::string(c.padding, ' '));
    }
    auto opened = openSource({dir.path()}, 2);
    ASSERT_TRUE(opened);
    const auto all = opened->readAll();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].title, "inside");
    EXPECT_EQ(all[1].title, "outside");
    const std::string sidecar = (dir / "huge.jpg.xmp").string();
    EXPECT_EQ(opened->warnings, (std::vector<std::string>{(dir / "huge.jpg").string() + ": XMP sidecar " + sidecar +
                                                          ": larger than 4 MiB; the embedded XMP is used"}));
}

TEST(PhotoSourceDamage, NamedFileThatIsNoPhotoWarns) {
    TemporaryDirectory dir;
    writeFile(dir / "notes.txt", "just text\n");
    makePhoto(dir / "ok.png", Kind::Png);
    auto opened = openSource({dir / "notes.txt", dir / "ok.png"}, 1);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->source->imageCount(), 1);
    EXPECT_EQ(opened->warnings, (std::vector<std::string>{(dir / "notes.txt").string() + ": not a photo"}));
}

// A worker that dies, stalls or throws gives up only the photo it was on; the rest of its share goes to
// a fresh worker, never to the host, so two bad photos in a row cost two photos, whatever the worker count.
TEST(PhotoSourceWorkers, AWorkerThatFailsLosesOnlyThePhotoItWasOn) {
    TemporaryDirectory dir;
    for (int i = 0; i < 12; ++i) {
        const auto photo = dir / ("photo-" + std::to_string(10 + i) + ".jpg");
        makePhoto(photo, Kind::Jpeg);
        applyMetadata(photo, {"set Xmp.dc.title Title " + std::to_string(i), "set Xmp.xmp.Rating 3"});
    }
    const std::vector<std::string> victims = {(dir / "photo-15.jpg").string(), (dir / "photo-16.jpg").string()};
    auto reference = openSource({dir.path()}, 1);
    ASSERT_TRUE(reference);
    const auto expected = reference->readAll();

    struct Failure {
        const char* how;
        std::function<void()> fail;
        std::string reason;
    };
    const Failure failures[] = {
        {"killed", [] { ::kill(::getpid(), SIGKILL); }, "(signal 9)"},
        {"exits", [] { ::_exit(3); }, "(exit status 3)"},
        {"stalls", [] { ::sleep(60); }, "timed out"},  // killed at the timeout long before it wakes
        {"runs out of memory", [] { throw std::bad_alloc(); }, "out of memory"},
        {"throws", [] { throw std::runtime_error("parser gave up"); }, "parser gave up"},
    };
    for (const unsigned workers : {1u, 2u, 4u}) {
        for (const auto& failure : failures) {
            SCOPED_TRACE(std::string(failure.how) + ", " + std::to_string(workers) + " workers");
            PhotoFolderSource::Options options;
            options.workers = workers;
            // Long enough that the other photos, read under a sanitizer on a busy machine, never reach it.
            options.timeout = std::chrono::milliseconds(1500);
            options.beforeRead = [&](const std::string& path) {
                if (std::find(victims.begin(), victims.end(), path) != victims.end()) failure.fail();
            };
            auto opened = openSource({dir.path()}, std::move(options));
            ASSERT_TRUE(opened);
            const auto all = opened->readAll();
            ASSERT_EQ(all.size(), expected.size());
            for (std::size_t i = 0; i < all.size(); ++i) {
                if (std::find(victims.begin(), victims.end(), all[i].path) == victims.end()) {
                    EXPECT_EQ(all[i], expected[i]);
                    continue;
                }
                EXPECT_EQ(all[i].title, std::filesystem::path(all[i].path).stem().string());
                EXPECT_EQ(all[i].rating, "0");
                EXPECT_EQ(all[i].date, expected[i].date);  // the file's own time
            }
            ASSERT_EQ(opened->warnings.size(), 2u);
            for (std::size_t v = 0; v < victims.size(); ++v) {
                EXPECT_EQ(opened->warnings[v].rfind(victims[v] + ": ", 0), 0u) << opened->warnings[v];
                EXPECT_NE(opened->warnings[v].find(failure.reason), std::string::npos) << opened->warnings[v];
            }
        }
    }
}

TEST(PhotoSourceWorkers, DestroyedWhileReadingStopsCleanly) {
    TemporaryDirectory dir;
    for (int i = 0; i < 40; ++i) makePhoto(dir / ("p" + std::to_string(i) + ".jpg"), Kind::Jpeg);
    for (unsigned workers : {1u, 4u}) {
        auto opened = openSource({dir.path()}, workers, [](const std::string&) { ::usleep(20000); });
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->source->imageCount(), 40);
        EXPECT_TRUE(opened->source->imageTitleAtIndex(0));
        opened.reset();  // must neither hang nor leave a worker behind
    }
    int status = 0;
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// The processes whose parent is pid, from the process table.
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const auto stat = readFile(entry.path() / "stat");
        if (!stat) continue;
        // "pid (command) state ppid …": the command may hold spaces and parentheses.
        std::istringstream fields(stat->substr(stat->rfind(')') + 1));
        char state = 0;
        pid_t parent = 0;
        if (fields >> state >> parent && parent == pid) children.push_back(std::stoi(name));
    }
    return children;
}

// Alive: listed in the process table and not a zombie.
bool isAlive(pid_t pid) {
    const auto stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return false;
    const auto close = stat->rfind(')');
    return close != std::string::npos && close + 2 < stat->size() && (*stat)[close + 2] != 'Z';
}

// Kills and reaps a forked process unless the test has reaped it, so that a failed assertion leaves
// nothing running that holds the test's output open.
class ForkedProcess {
public:
    explicit ForkedProcess(pid_t pid) : mPid(pid) {}
    ~ForkedProcess() {
        if (mPid <= 0) return;
        ::kill(mPid, SIGKILL);
        ::waitpid(mPid, nullptr, 0);
    }
    ForkedProcess(const ForkedProcess&) = delete;
    ForkedProcess& operator=(const ForkedProcess&) = delete;
    void reaped() { mPid = -1; }

private:
    pid_t mPid;
};

// A host ended by SIGTERM or SIGINT, never getting to destroy its source, leaves no worker behind.
TEST(PhotoSourceWorkers, WorkersDieWithTheirHost) {
    TemporaryDirectory dir;
    for (int i = 0; i < 8; ++i) makePhoto(dir / ("p" + std::to_string(i) + ".jpg"), Kind::Jpeg);
    for (const int number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(::strsignal(number));
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t host = ::fork();
        ASSERT_GE(host, 0);
        if (host == 0) {
            ::close(ready[0]);
            PhotoFolderSource::Options options;
            options.workers = 2;
            options.timeout = std::chrono::milliseconds(0);
            options.beforeRead = [](const std::string&) { ::pause(); };
            options.warn = [](const std::string&) {};
            auto source = PhotoFolderSource::open({dir.path()}, std::move(options));
            if (!source || (*source)->imageCount() != 8) ::_exit(10);
            if (::write(ready[1], "r", 1) != 1) ::_exit(11);
            (*source)->imageTitleAtIndex(0);  // waits on a stalled worker
            ::_exit(12);
        }
        ForkedProcess forked(host);
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the host could not open its source";
        ::close(ready[0]);
        const std::vector<pid_t> workers = childrenOf(host);
        EXPECT_FALSE(workers.empty());
        ASSERT_EQ(::kill(host, number), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(host, &status, 0), host);
        forked.reaped();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number) << "status " << status;
        std::vector<pid_t> living;
        for (int tries = 0; tries < 500; ++tries) {
            living.clear();
            for (const pid_t worker : workers)
                if (isAlive(worker)) living.push_back(worker);
            if (living.empty()) break;
            ::usleep(10000);
        }
        EXPECT_TRUE(living.empty()) << living.size() << " workers outlived their host";
        for (const pid_t worker : living) ::kill(worker, SIGKILL);
    }
}

// Each worker holds a pipe: with few descriptors left there are fewer workers, never none.
TEST(PhotoSourceWorkers, TheWorkerLimitFollowsTheDescriptorLimit) {
    EXPECT_GE(PhotoFolderSource::Options::workerLimit(), 1u);
    EXPECT_LE(PhotoFolderSource::Options::workerLimit(), PhotoFolderSource::Options::defaultWorkers());
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    std::size_t open = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++open;
    struct Case {
        rlim_t spare;  // descriptors above those open
        unsigned most;
    };
    for (const Case c : {Case{40, 4}, Case{10, 1}}) {
        rlimit lowered = saved;
        lowered.rlim_cur = open + c.spare;
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
        const unsigned limit = PhotoFolderSource::Options::workerLimit();
        ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
        EXPECT_GE(limit, 1u);
        EXPECT_LE(limit, c.most) << c.spare << " spare descriptors";
    }
}

// A process pinned to some cores (taskset, a container's cpuset) starts no more workers by default than
// it may run on, nor than its cgroup's CPU limit allows; each count is made in a child pinned alone.
TEST(PhotoSourceWorkers, TheDefaultWorkersAreTheCoresTheProcessMayRunOn) {
    cpu_set_t allowed;
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) cpus.push_back(cpu);
    const auto cgroups = readFile("/proc/self/cgroup");
    const auto limit = PhotoFolder::cgroupCpuLimit(cgroups.value_or(""), "/sys/fs/cgroup");
    for (const std::size_t pinned : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
        if (pinned > cpus.size()) break;
        SCOPED_TRACE(std::to_string(pinned) + " cores allowed");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            cpu_set_t set;
            CPU_ZERO(&set);
            for (std::size_t i = 0; i < pinned; ++i) CPU_SET(cpus[i], &set);
            if (::sched_setaffinity(0, sizeof set, &set) != 0) ::_exit(100);
            const unsigned workers = PhotoFolderSource::Options::defaultWorkers();
            const unsigned most = PhotoFolderSource::Options::workerLimit();
            ::_exit(most <= workers ? static_cast<int>(std::min(workers, 99u)) : 101);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        const unsigned expected = std::min<unsigned>(static_cast<unsigned>(pinned), limit.value_or(99));
        EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(expected));
    }
}

// A worker starts away from the processor it was forked on, but reads on all of them the host may
// run on: one kept on fewer would leave cores idle for the rest of its share.
TEST(PhotoSourceWorkers, WorkersReadOnEveryProcessorTheHostMayRunOn) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(::sched_getaffinity(0, sizeof allowed, &allowed), 0);
    if (CPU_COUNT(&allowed) < 2) GTEST_SKIP() << "one processor: there is nowhere else to start a worker";
    TemporaryDirectory dir;
    makePhoto(dir / "p0.jpg", Kind::Jpeg);
    const auto photo = readFile(dir / "p0.jpg");
    ASSERT_TRUE(photo);
    for (int i = 1; i < 6; ++i) writeFile(dir / ("p" + std::to_string(i) + ".jpg"), *photo);
    for (const unsigned workers : {1u, 3u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        // The hook runs in the worker; the mask may come back a little after the worker's first answer.
        auto opened = openSource({dir.path()}, workers, [allowed](const std::string&) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            for (;;) {
                cpu_set_t mine;
                CPU_ZERO(&mine);
                if (::sched_getaffinity(0, sizeof mine, &mine) == 0 && CPU_EQUAL(&mine, &allowed)) return;
                if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("kept off some processors");
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->readAll().size(), 6u);
        EXPECT_EQ(opened->warnings, std::vector<std::string>{});
    }
}

// Lowers the soft descriptor limit to that many above the descriptors open now, for its lifetime.
class LoweredDescriptorLimit {
public:
    explicit LoweredDescriptorLimit(rlim_t spare) {
        std::size_t open = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++open;
        EXPECT_EQ(::getrlimit(RLIMIT_NOFILE, &mSaved), 0);
        rlimit lowered = mSaved;
        lowered.rlim_cur = open + spare;
        EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    }
    ~LoweredDescriptorLimit() { EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &mSaved), 0); }
    LoweredDescriptorLimit(const LoweredDescriptorLimit&) = delete;
    LoweredDescriptorLimit& operator=(const LoweredDescriptorLimit&) = delete;

private:
    rlimit mSaved{};
};

// However many workers a host asks for, the source starts no more than the cores and the descriptors
// allow, and still reads every photo.
TEST(PhotoSourceWorkers, NoMoreWorkersStartThanTheCoresAndTheDescriptorsAllow) {
    TemporaryDirectory dir;
    makePhoto(dir / "p0.jpg", Kind::Jpeg);
    const auto photo = readFile(dir / "p0.jpg");
    ASSERT_TRUE(photo);
    const unsigned cores = PhotoFolderSource::Options::defaultWorkers();
    // More than the cores, and more than 40 spare descriptors hold pipes for; one photo a worker.
    const unsigned asked = 2 * cores + 48;
    for (unsigned i = 1; i < asked; ++i) writeFile(dir / ("p" + std::to_string(i) + ".jpg"), *photo);
    struct Case {
        const char* limit;
        std::optional<rlim_t> spare;  // descriptors above those open
        unsigned most;
    };
    const Case cases[] = {
        {"the process's own descriptor limit", std::nullopt, cores},
        {"40 spare descriptors", 40, std::min(cores, 4u)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        std::unique_ptr<OpenedSource> opened;
        {
            std::optional<LoweredDescriptorLimit> lowered;
            if (c.spare) lowered.emplace(*c.spare);
            opened = openSource({dir.path()}, asked);
        }
        ASSERT_TRUE(opened);
        EXPECT_GE(opened->source->workerProcessCount(), 1u);
        EXPECT_LE(opened->source->workerProcessCount(), c.most) << asked << " asked for";
        EXPECT_EQ(opened->readAll().size(), asked);
        EXPECT_TRUE(opened->warnings.empty()) << opened->warnings.front();
    }
}

class CountingController : public ExportHost::ExportController {
public:
    void cancel(Foundation::Object*) override { ++cancels; }
    int cancels = 0;
};

TEST(PhotoSourceHost, HooksAndAnswersPastTheEnd) {
    TemporaryDirectory dir;
    makePhoto(dir / "only.jpg", Kind::Jpeg);
    auto opened = openSource({dir.path()}, 1);
    ASSERT_TRUE(opened);
    PhotoFolderSource& source = *opened->source;

    EXPECT_EQ(source.exportController(), nullptr);
    source.clickExport();  // no handler: nothing happens
    CountingController controller;
    source.setExportController(&controller);
    EXPECT_EQ(source.exportController(), &controller);
    int clicks = 0;
    source.setClickExportHandler([&] { ++clicks; });
    source.clickExport();
    EXPECT_EQ(clicks, 1);

    ASSERT_EQ(source.imageCount(), 1);
    EXPECT_EQ(source.imagePathAtIndex(1), std::nullopt);
    EXPECT_EQ(source.imageTitleAtIndex(7), std::nullopt);
    EXPECT_EQ(source.imageDateAtIndex(1), std::nullopt);
    EXPECT_EQ(source.imageTiffPropertiesAtIndex(1), std::nullopt);
    EXPECT_EQ(source.imageSizeAtIndex(1).width, 0.0f);
    EXPECT_TRUE(source.imageKeywordsAtIndex(1).empty());
    EXPECT_EQ(source.imageFormatAtIndex(0xFFFFFFFF), 0u);
    EXPECT_EQ(source.getExtensionForImageFormat(0), std::nullopt);
    EXPECT_EQ(source.getExtensionForImageFormat(0x12345678), std::nullopt);
    EXPECT_EQ(source.getExtensionForImageFormat(source.imageFormatAtIndex(0)), "jpg");
}

TEST(PhotoSourceHost, EmptyFolderHasNoPhotos) {
    TemporaryDirectory dir;
    for (unsigned workers : {1u, 4u}) {
        auto opened = openSource({dir.path()}, workers);
        ASSERT_TRUE(opened);
        EXPECT_EQ(opened->source->imageCount(), 0);
        EXPECT_EQ(opened->source->imagePathAtIndex(0), std::nullopt);
    }
}

}  // namespace
