// PhotoFolderSource as a host uses it: the walk, damaged files and warnings, bad paths, dying workers.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "ExportHost/ExportImageSource.h"
#include "PhotoTestSupport.h"
#include "TestSupport/Files.h"
#include "TestSupport/TemporaryDirectory.h"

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

    struct Case {
        std::filesystem::path path;
        std::string error;
    };
    const Case cases[] = {
        {dir / "missing.jpg", (dir / "missing.jpg").string() + ": No such file or directory"},
        {dir / "missing/deeper", (dir / "missing/deeper").string() + ": No such file or directory"},
        {dir / "pipe", (dir / "pipe").string() + ": not a file or folder"},
        {dir / "locked", (dir / "locked").string() + ": Permission denied"},
        {dir / "refused.jpg", (dir / "refused.jpg").string() + ": Permission denied"},
        {"", "'': No such file or directory"},
    };
    for (const auto& c : cases) {
        std::string error;
        PhotoFolderSource::Options options;
        options.warn = [](const std::string& warning) { ADD_FAILURE() << "unexpected warning " << warning; };
        EXPECT_EQ(PhotoFolderSource::open({dir / "ok.jpg", c.path}, options, &error), nullptr) << c.path;
        EXPECT_EQ(error, c.error);
    }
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

TEST(PhotoSourceDamage, NamedFileThatIsNoPhotoWarns) {
    TemporaryDirectory dir;
    writeFile(dir / "notes.txt", "just text\n");
    makePhoto(dir / "ok.png", Kind::Png);
    auto opened = openSource({dir / "notes.txt", dir / "ok.png"}, 1);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->source->imageCount(), 1);
    EXPECT_EQ(opened->warnings, (std::vector<std::string>{(dir / "notes.txt").string() + ": not a photo"}));
}

// A worker process that dies gives up only the photo it died on; the rest are read in the host.
TEST(PhotoSourceWorkers, AWorkerThatDiesLosesOnlyThePhotoItWasReading) {
    TemporaryDirectory dir;
    for (int i = 0; i < 12; ++i) {
        const auto photo = dir / ("photo-" + std::to_string(10 + i) + ".jpg");
        makePhoto(photo, Kind::Jpeg);
        applyMetadata(photo, {"set Xmp.dc.title Title " + std::to_string(i), "set Xmp.xmp.Rating 3"});
    }
    const std::string victim = (dir / "photo-15.jpg").string();
    auto reference = openSource({dir.path()}, 1);
    ASSERT_TRUE(reference);
    const auto expected = reference->readAll();

    struct Death {
        const char* how;
        std::function<void()> die;
        std::string reason;
    };
    const Death deaths[] = {
        {"killed", [] { ::kill(::getpid(), SIGKILL); }, "signal 9"},
        {"exits", [] { ::_exit(3); }, "exit status 3"},
    };
    for (const auto& death : deaths) {
        SCOPED_TRACE(death.how);
        auto opened = openSource({dir.path()}, 4, [&](const std::string& path) {
            if (path == victim) death.die();
        });
        ASSERT_TRUE(opened);
        const auto all = opened->readAll();
        ASSERT_EQ(all.size(), expected.size());
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i].path != victim) {
                EXPECT_EQ(all[i], expected[i]);
                continue;
            }
            EXPECT_EQ(all[i].title, "photo-15");
            EXPECT_EQ(all[i].rating, "0");
        }
        ASSERT_EQ(opened->warnings.size(), 1u);
        EXPECT_EQ(opened->warnings[0].rfind(victim + ": ", 0), 0u) << opened->warnings[0];
        EXPECT_NE(opened->warnings[0].find(death.reason), std::string::npos) << opened->warnings[0];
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
