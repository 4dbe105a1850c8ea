// The same photos exported from their folder and from a digiKam library that holds them answer
// alike in every field: keywords from the tag lists digiKam and Lightroom write into the files, a
// rejected photo's rating, Modified as the file's modification time, and the rating filter.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "LibraryCliSupport.h"
#include "LibraryWriter.h"
#include "TestSupport/Command.h"
#include "TestSupport/Files.h"
#include "TestSupport/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using LibraryCli::Outcome;
using nlohmann::json;
using TestSupport::shellQuoted;

// digiKam stores local times without a zone; a zone away from UTC shows that both sides read them so.
const std::string kZone = "Europe/Berlin";
const std::string kFileTime = "2020-01-02T03:04:05Z";
const std::string kFileTimeAsStored = "2020-01-02T04:04:05";  // digiKam's text: local time
const std::string kFileTimeAsWritten = "2020-01-02T04:04:05+01:00";

// One photo: the exiv2 commands that give its file the metadata, and the rows digiKam keeps for it
// after scanning that file (tags by path; its own "no rating" is -1).
struct Photo {
    std::string name;
    std::vector<std::string> metadata;
    std::int64_t rating = -1;
    std::string created;  // as digiKam stores it: the capture time, else the file's earliest time
    std::int64_t orientation = 0;
    std::string format = "JPG";
    std::string title, comment;
    std::vector<std::string> tags;
    bool rejected = false;  // carries digiKam's pick label "Rejected"
};

const std::vector<Photo>& photos() {
    static const std::vector<Photo> all = {
        // Tagged and rated in digiKam, which wrote its tag paths and the keywords' last levels; the
        // Exif time of its last edit is no library's Modified.
        {"harbour.jpg",
         {R"(set Xmp.dc.title lang="x-default" Harbour at dawn)",
          R"(set Xmp.dc.description lang="x-default" Seen from the pier)",
          "set Exif.Photo.DateTimeOriginal 2024:05:01 06:12:30", "set Exif.Image.DateTime 2024:06:01 08:00:00",
          "set Exif.Image.Orientation 6", "set Xmp.xmp.Rating 3", "set Xmp.digiKam.TagsList XmpSeq People/Anna",
          "set Xmp.digiKam.TagsList XmpSeq Places/Europe/Paris", "set Xmp.dc.subject XmpBag Anna",
          "set Xmp.dc.subject XmpBag Paris"},
         3, "2024-05-01T06:12:30", 6, "JPG", "Harbour at dawn", "Seen from the pier", {"People/Anna", "Places/Europe/Paris"}},
        // Tagged in Lightroom, whose hierarchical list is all the file holds; digiKam made the tags.
        {"tokyo.jpg",
         {"set Exif.Photo.DateTimeOriginal 2023:11:03 14:00:00", "set Xmp.lr.hierarchicalSubject XmpBag Boats",
          "set Xmp.lr.hierarchicalSubject XmpBag Places|Japan|Tokyo", "set Xmp.lr.hierarchicalSubject XmpBag Trips|Tokyo"},
         -1, "2023-11-03T14:00:00", 0, "JPG", "", "", {"Boats", "Places/Japan/Tokyo", "Trips/Tokyo"}},
        // Rejected in digiKam with two stars: digiKam keeps both and writes its pick label.
        {"rejected.jpg", {"set Xmp.xmp.Rating 2", "set Xmp.digiKam.PickLabel 1"}, 2, kFileTimeAsStored, 0, "JPG",
         "", "", {}, true},
        // Rejected by its file's rating (-1, which digiKam reads as no rating), and in digiKam.
        {"discarded.jpg", {"set Xmp.xmp.Rating -1", "set Xmp.digiKam.PickLabel 1"}, -1, kFileTimeAsStored, 0, "JPG",
         "", "", {}, true},
        // No metadata at all.
        {"plain.png", {}, -1, kFileTimeAsStored, 0, "PNG", "", "", {}, false},
    };
    return all;
}

class SameValuesCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(mDir.path() / "home");
        fs::create_directories(pictures());
        for (const Photo& photo : photos()) makePhoto(photo);
        fillLibrary();
    }

    fs::path pictures() const { return mDir.path() / "Pictures"; }
    fs::path database() const { return mDir.path() / "digikam4.db"; }

    void makePhoto(const Photo& photo) const {
        const fs::path path = pictures() / photo.name;
        ASSERT_EQ(std::system(("convert -size 16x12 xc:red " + shellQuoted(path.string())).c_str()), 0);
        if (!photo.metadata.empty()) {
            std::string modify = "exiv2";
            for (const std::string& command : photo.metadata) modify += " -M" + shellQuoted(command);
            ASSERT_EQ(std::system((modify + " " + shellQuoted(path.string())).c_str()), 0) << modify;
        }
        ASSERT_EQ(std::system(("touch -d " + kFileTime + " " + shellQuoted(path.string())).c_str()), 0);
    }

    void fillLibrary() const {
        DigikamTest::LibraryBuilder library(DigikamTest::sqliteWriter(database()), DigikamTest::Dialect::Sqlite);
        const auto album = library.addAlbum(library.addRoot("Pictures", "volumeid:?path=" + pictures().string(), "/"), "/");
        const auto internal = library.addTag(0, "_Digikam_Internal_Tags_");
        library.markInternal(internal);
        const auto rejected = library.addTag(internal, "Pick Label Rejected");
        library.markInternal(rejected);
        std::map<std::string, std::int64_t> tagAt;
        auto tag = [&](const std::string& path) {
            std::int64_t parent = 0;
            std::string sofar;
            for (const auto& level : fs::path(path)) {
                sofar += (sofar.empty() ? "" : "/") + level.string();
                auto [at, added] = tagAt.emplace(sofar, 0);
                if (added) at->second = library.addTag(parent, level.string());
                parent = at->second;
            }
            return parent;
        };
        for (const Photo& photo : photos()) {
            DigikamTest::PhotoSpec spec;
            spec.album = album;
            spec.name = photo.name;
            spec.modificationDate = kFileTimeAsStored;
            spec.rating = photo.rating;
            spec.creationDate = photo.created;
            spec.digitizationDate = photo.created;
            spec.orientation = photo.orientation;
            spec.width = std::int64_t{16};
            spec.height = std::int64_t{12};
            spec.format = photo.format;
            const auto id = library.addPhoto(spec);
            if (!photo.title.empty()) library.addComment(id, 3, "x-default", photo.title);
            if (!photo.comment.empty()) library.addComment(id, 1, "x-default", photo.comment);
            for (const std::string& path : photo.tags) library.tagPhoto(id, tag(path));
            if (photo.rejected) library.tagPhoto(id, rejected);
        }
    }

    /// Each photo's fields in a JSON export of every field, by path.
    std::map<std::string, json> exported(const std::vector<std::string>& from, const std::vector<std::string>& options = {}) const {
        const fs::path file = mDir.path() / "export.json";
        std::vector<std::string> args = {"export", "--all-fields", "-o", file.string()};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), from.begin(), from.end());
        const Outcome result =
            LibraryCli::shell(mDir.path(), LibraryCli::gleanery(args, mDir.path() / "home", "TZ=" + kZone));
        EXPECT_EQ(result.status, 0) << result.err;
        std::map<std::string, json> byPath;
        const auto text = TestSupport::readFile(file);
        if (!text) return byPath;
        for (const json& photo : json::parse(*text)) byPath[photo.value("PathKey", "")] = photo;
        return byPath;
    }
    std::map<std::string, json> fromFolder(const std::vector<std::string>& options = {}) const {
        return exported({pictures().string()}, options);
    }
    std::map<std::string, json> fromLibrary(const std::vector<std::string>& options = {}) const {
        return exported({"--digikam", database().string()}, options);
    }
    std::string pathOf(const std::string& name) const { return (pictures() / name).string(); }

    TestSupport::TemporaryDirectory mDir;
};

std::set<std::string> pathsOf(const std::map<std::string, json>& photos) {
    std::set<std::string> paths;
    for (const auto& [path, values] : photos) paths.insert(path);
    return paths;
}

TEST_F(SameValuesCliTest, EveryFieldOfEveryPhotoIsTheSameFromTheFolderAndTheLibrary) {
    const auto folder = fromFolder();
    const auto library = fromLibrary();
    ASSERT_EQ(folder.size(), photos().size());
    ASSERT_EQ(pathsOf(folder), pathsOf(library));
    for (const auto& [path, values] : folder) {
        SCOPED_TRACE(path);
        const json& stored = library.at(path);
        ASSERT_EQ(values.size(), 12u) << values.dump();
        ASSERT_EQ(stored.size(), 12u) << stored.dump();
        for (const auto& [key, value] : values.items()) {
            SCOPED_TRACE(key);
            EXPECT_EQ(value, stored.value(key, json())) << "folder: " << values.dump() << "\nlibrary: " << stored.dump();
        }
    }
    // What both answer, so that both cannot go wrong alike.
    const struct {
        std::string name;
        std::string keywords;
        int rating;
    } expected[] = {
        {"harbour.jpg", "Anna Paris", 3}, {"tokyo.jpg", "Boats Tokyo", 0}, {"rejected.jpg", "", -1},
        {"discarded.jpg", "", -1},        {"plain.png", "", 0},
    };
    for (const auto& photo : expected) {
        SCOPED_TRACE(photo.name);
        for (const auto* source : {&folder, &library}) {
            const json& values = source->at(pathOf(photo.name));
            EXPECT_EQ(values["KeywordsKey"], photo.keywords);
            EXPECT_EQ(values["RatingKey"], photo.rating);
            EXPECT_EQ(values["ModifiedDateKey"], kFileTimeAsWritten);
        }
    }
}

// --min-rating chooses the same photos from both: 0 leaves the rejected ones out, whatever their stars.
TEST_F(SameValuesCliTest, TheRatingFilterChoosesTheSamePhotosFromTheFolderAndTheLibrary) {
    const struct {
        std::string minimum;
        std::set<std::string> names;
    } cases[] = {
        {"0", {"harbour.jpg", "plain.png", "tokyo.jpg"}},
        {"2", {"harbour.jpg"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("--min-rating " + c.minimum);
        std::set<std::string> paths;
        for (const std::string& name : c.names) paths.insert(pathOf(name));
        EXPECT_EQ(pathsOf(fromFolder({"--min-rating", c.minimum})), paths);
        EXPECT_EQ(pathsOf(fromLibrary({"--min-rating", c.minimum})), paths);
    }
}

}  // namespace
