// Which metadata each answer comes from, one photo per case; one and eight workers answer alike.
#include <fcntl.h>
#include <sys/stat.h>

#include <map>

#include <gtest/gtest.h>

#include "PhotoTestSupport.h"
#include "TestSupport/Files.h"
#include "TestSupport/TemporaryDirectory.h"

namespace {

using namespace PhotoTest;
using TestSupport::TemporaryDirectory;
using TestSupport::writeFile;

// Names the one answer that a case compares; the switch in AnswersFromTheRightSource maps each
// value to its member of Answers.
enum class Field { Title, Date, Tiff, Size, Keywords, Comments, Rating, Rotation, Format };

// A file beside the photo that holds XMP for it. The suffix brings its own dot, and for
// "name.jpg.xmp" the photo's extension as well.
struct Sidecar {
    std::string suffix;      // appended to the photo's name without extension: ".jpg.xmp" or ".xmp"
    std::string properties;  // RDF properties, or any text for a broken one
};

// One photo to make and one answer to expect. The table fills the members by position, so their
// order matters: a case that sets a size has to write {} for the sidecars first.
struct MetadataCase {
    std::string name;  // the photo's file name without extension
    Kind kind;
    // Exiv2 commands, applied to the photo by applyMetadata() once the picture exists.
    std::vector<std::string> commands;
    Field field;
    std::string expected;  // "<birth>" stands for the file's birth time
    std::vector<Sidecar> sidecars = {};
    int width = 64, height = 48;
};

// Given to every photo as its modification time, so that "date-none" and the Modified property
// have a fixed answer instead of the moment the test ran.
const Foundation::Date kModified = at(2020, 2, 2, 2, 2, 2, 0);
// ESC % G is the IPTC marker for UTF-8. Cases without it check that the bytes are decoded
// otherwise: Z\xfcrich has to be read as Latin-1.
const std::string kMarkedUtf8 = "set Iptc.Envelope.CharacterSet String \x1b%G";

// A title as an RDF language alternative with its default entry, ready for writeSidecar(). The
// text goes in unescaped and must hold no XML markup characters.
std::string title(const std::string& text) {
    return "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" + text + "</rdf:li></rdf:Alt></dc:title>";
}

// The table shared by both suites below. It is built on the first call and then stays, so
// references to its cases hold for the whole run. Names serve as file names and as test names, and
// must be unique.
const std::vector<MetadataCase>& cases() {
    // Dates without an offset expect a process zone 3:30 ahead of UTC: 10:00 becomes 06:30Z, and
    // the bare day 2018-01-02 starts at 20:30Z the day before. Darktable's large timestamp counts
    // microseconds from the year 1: 63,851,000,000 s less the 62,135,596,800 s up to 1970 is
    // 1,715,403,200, which is 2024-05-11T04:53:20Z. The small one is plain Unix seconds.
    // "date-impossible" offers 31 February, 31 April and an offset of 25 hours; each is passed
    // over until Exif's DateTime answers.
    static const std::vector<MetadataCase> all = {
        // Title: XMP, then IPTC, then the file name.
        {"title-xmp", Kind::Jpeg, {"set Xmp.dc.title Lake at dawn", "set Iptc.Application2.ObjectName Other"},
         Field::Title, "Lake at dawn"},
        {"title-iptc", Kind::Jpeg, {kMarkedUtf8, "set Iptc.Application2.ObjectName Café Odéon"}, Field::Title,
         "Café Odéon"},
        {"title-none", Kind::Jpeg, {}, Field::Title, "title-none"},
        {"title-x-default", Kind::Jpeg,
         {"set Xmp.dc.title LangAlt lang=\"de-DE\" Seeufer", "set Xmp.dc.title LangAlt lang=x-default Lake shore"},
         Field::Title, "Lake shore"},
        {"title-other-language", Kind::Jpeg, {"set Xmp.dc.title LangAlt lang=\"de-DE\" Seeufer"}, Field::Title,
         "Seeufer"},
        // Date: Exif original (with offset and fraction), XMP, Photoshop, IPTC, Exif DateTime, mtime.
        {"date-exif-offset", Kind::Jpeg,
         {"set Exif.Photo.DateTimeOriginal Ascii 2021:07:14 10:00:00", "set Exif.Photo.OffsetTimeOriginal Ascii +02:00",
          "set Exif.Photo.SubSecTimeOriginal Ascii 25", "set Xmp.exif.DateTimeOriginal 2019-03-02T11:12:13Z"},
         Field::Date, "2021-07-14T08:00:00.250000Z"},
        {"date-exif-local", Kind::Jpeg, {"set Exif.Photo.DateTimeOriginal Ascii 2021:07:14 10:00:00"}, Field::Date,
         "2021-07-14T06:30:00Z"},
        {"date-xmp-exif", Kind::Jpeg,
         {"set Xmp.exif.DateTimeOriginal 2019-03-02T11:12:13Z", "set Xmp.photoshop.DateCreated 2018-01-02",
          "set Exif.Image.DateTime Ascii 2000:01:01 00:00:00"},
         Field::Date, "2019-03-02T11:12:13Z"},
        {"date-photoshop", Kind::Jpeg,
         {"set Xmp.photoshop.DateCreated 2018-01-02", "set Iptc.Application2.DateCreated Date 2017-05-06"},
         Field::Date, "2018-01-01T20:30:00Z"},
        {"date-iptc", Kind::Jpeg,
         {"set Iptc.Application2.DateCreated Date 2017-05-06", "set Iptc.Application2.TimeCreated Time 07:08:09-05:00",
          "set Exif.Image.DateTime Ascii 2000:01:01 00:00:00"},
         Field::Date, "2017-05-06T12:08:09Z"},
        {"date-exif-modified", Kind::Jpeg,
         {"set Exif.Image.DateTime Ascii 2016:01:02 03:04:05", "set Exif.Photo.OffsetTime Ascii -01:00"}, Field::Date,
         "2016-01-02T04:04:05Z"},
        {"date-placeholder", Kind::Jpeg,
         {"set Exif.Photo.DateTimeOriginal Ascii 0000:00:00 00:00:00",
          "set Exif.Image.DateTime Ascii 2015:05:05 05:05:05"},
         Field::Date, "2015-05-05T01:35:05Z"},
        {"date-impossible", Kind::Jpeg,
         {"set Exif.Photo.DateTimeOriginal Ascii 2024:02:31 10:00:00",
          "set Xmp.exif.DateTimeOriginal 2024-04-31T10:00:00Z",
          "set Xmp.photoshop.DateCreated 2024-05-01T10:00:00+25:00",
          "set Exif.Image.DateTime Ascii 2015:05:05 05:05:05"},
         Field::Date, "2015-05-05T01:35:05Z"},
        {"date-none", Kind::Jpeg, {}, Field::Date, utc(kModified)},
        // Properties: the file's modification time, whatever the metadata says; the imported date where
        // known, else the file's birth time.
        {"tiff-bare", Kind::Jpeg, {}, Field::Tiff, "Modified=" + utc(kModified) + ";Imported=<birth>"},
        {"tiff-iptc-only", Kind::Jpeg, {"set Iptc.Application2.ObjectName Only IPTC"}, Field::Tiff,
         "Modified=" + utc(kModified) + ";Imported=<birth>"},
        {"tiff-exif", Kind::Jpeg, {"set Exif.Image.DateTime Ascii 2016:01:02 03:04:05"}, Field::Tiff,
         "Modified=" + utc(kModified) + ";Imported=<birth>"},
        {"tiff-xmp", Kind::Jpeg, {"set Xmp.xmp.ModifyDate 2014-02-03T04:05:06+01:00"}, Field::Tiff,
         "Modified=" + utc(kModified) + ";Imported=<birth>"},
        {"tiff-darktable", Kind::Jpeg,
         {"reg darktable http://darktable.sf.net/", "set Xmp.darktable.import_timestamp 63851000000000000"},
         Field::Tiff, "Modified=" + utc(kModified) + ";Imported=2024-05-11T04:53:20Z"},
        {"tiff-darktable-seconds", Kind::Jpeg,
         {"reg dt http://darktable.sf.net/", "set Xmp.dt.import_timestamp 1600000000"}, Field::Tiff,
         "Modified=" + utc(kModified) + ";Imported=2020-09-13T12:26:40Z"},
        // Size: the stored pixels over a stale Exif size.
        {"size-jpeg", Kind::Jpeg,
         {"set Exif.Photo.PixelXDimension Long 256", "set Exif.Photo.PixelYDimension Long 192"}, Field::Size, "64x48"},
        {"size-png", Kind::Png, {}, Field::Size, "32x24", {}, 32, 24},
        {"size-tiff", Kind::Tiff, {}, Field::Size, "40x30", {}, 40, 30},
        // Keywords: XMP over IPTC; IPTC honours its charset marker.
        {"keywords-xmp", Kind::Jpeg,
         {"set Xmp.dc.subject XmpBag lake", "set Xmp.dc.subject XmpBag Smith, John", "set Xmp.dc.subject XmpBag Zoë",
          "add Iptc.Application2.Keywords String other"},
         Field::Keywords, "lake|Smith, John|Zoë"},
        {"keywords-iptc-utf8", Kind::Jpeg,
         {kMarkedUtf8, "add Iptc.Application2.Keywords String Zürich", "add Iptc.Application2.Keywords String 東京"},
         Field::Keywords, "Zürich|東京"},
        {"keywords-iptc-latin1", Kind::Jpeg, {"add Iptc.Application2.Keywords String Z\xfcrich"}, Field::Keywords,
         "Zürich"},
        {"keywords-none", Kind::Jpeg, {}, Field::Keywords, ""},
        // Without either, the last level of each tag of the photo managers' hierarchical lists, in the
        // list's order, each once; digiKam's list before Windows' before Lightroom's.
        {"keywords-digikam", Kind::Jpeg,
         {"set Xmp.digiKam.TagsList XmpSeq Places/Europe/Paris", "set Xmp.digiKam.TagsList XmpSeq People/Anna",
          "set Xmp.digiKam.TagsList XmpSeq Trips/Paris", "set Xmp.digiKam.TagsList XmpSeq Smith, John"},
         Field::Keywords, "Paris|Anna|Smith, John"},
        {"keywords-windows", Kind::Jpeg, {"set Xmp.MicrosoftPhoto.LastKeywordXMP XmpBag Family/Zoë"},
         Field::Keywords, "Zoë"},
        {"keywords-lightroom", Kind::Jpeg,
         {"set Xmp.lr.hierarchicalSubject XmpBag Places|Japan|東京", "set Xmp.lr.hierarchicalSubject XmpBag Boats",
          "set Xmp.lr.hierarchicalSubject XmpBag Places/Harbour|"},
         Field::Keywords, "東京|Boats|Places/Harbour"},
        {"keywords-digikam-first", Kind::Jpeg,
         {"set Xmp.lr.hierarchicalSubject XmpBag Places|Rome", "set Xmp.digiKam.TagsList XmpSeq Places/Paris"},
         Field::Keywords, "Paris"},
        {"keywords-subject-over-tags", Kind::Jpeg,
         {"set Xmp.dc.subject XmpBag lake", "set Xmp.digiKam.TagsList XmpSeq Places/Paris"}, Field::Keywords,
         "lake"},
        {"keywords-iptc-over-tags", Kind::Jpeg,
         {"add Iptc.Application2.Keywords String other", "set Xmp.lr.hierarchicalSubject XmpBag Places|Rome"},
         Field::Keywords, "other"},
        // Comments: XMP, IPTC caption, Exif description, Exif user comment.
        {"comments-xmp", Kind::Jpeg,
         {"set Xmp.dc.description Seen from the bridge", "set Iptc.Application2.Caption Caption",
          "set Exif.Image.ImageDescription Ascii Description", "set Exif.Photo.UserComment Comment"},
         Field::Comments, "Seen from the bridge"},
        {"comments-iptc", Kind::Jpeg,
         {"set Iptc.Application2.Caption Caption", "set Exif.Image.ImageDescription Ascii Description"},
         Field::Comments, "Caption"},
        {"comments-exif", Kind::Jpeg,
         {"set Exif.Image.ImageDescription Ascii Description", "set Exif.Photo.UserComment Comment"}, Field::Comments,
         "Description"},
        {"comments-user", Kind::Jpeg, {"set Exif.Photo.UserComment charset=Unicode Grüße"}, Field::Comments,
         "Grüße"},
        {"comments-none", Kind::Jpeg, {}, Field::Comments, ""},
        // Rating: XMP, then Exif, else 0.
        {"rating-xmp", Kind::Jpeg, {"set Xmp.xmp.Rating 4", "set Exif.Image.Rating Short 2"}, Field::Rating, "4"},
        {"rating-exif", Kind::Jpeg, {"set Exif.Image.Rating Short 2"}, Field::Rating, "2"},
        {"rating-rejected", Kind::Jpeg, {"set Xmp.xmp.Rating -1"}, Field::Rating, "-1"},
        {"rating-none", Kind::Jpeg, {}, Field::Rating, "0"},
        // digiKam's pick label "rejected" (1) is -1 whatever the stars; its other labels leave them.
        {"rating-digikam-rejected", Kind::Jpeg, {"set Xmp.xmp.Rating 3", "set Xmp.digiKam.PickLabel 1"},
         Field::Rating, "-1"},
        {"rating-digikam-accepted", Kind::Jpeg, {"set Xmp.xmp.Rating 3", "set Xmp.digiKam.PickLabel 3"},
         Field::Rating, "3"},
        // Rotation: each orientation, mirrored ones too; Exif before XMP.
        {"rotation-1", Kind::Jpeg, {"set Exif.Image.Orientation Short 1"}, Field::Rotation, "0"},
        {"rotation-2", Kind::Jpeg, {"set Exif.Image.Orientation Short 2"}, Field::Rotation, "0"},
        {"rotation-3", Kind::Jpeg, {"set Exif.Image.Orientation Short 3"}, Field::Rotation, "180"},
        {"rotation-4", Kind::Jpeg, {"set Exif.Image.Orientation Short 4"}, Field::Rotation, "180"},
        {"rotation-5", Kind::Jpeg, {"set Exif.Image.Orientation Short 5"}, Field::Rotation, "270"},
        {"rotation-6", Kind::Jpeg, {"set Exif.Image.Orientation Short 6"}, Field::Rotation, "90"},
        {"rotation-7", Kind::Jpeg, {"set Exif.Image.Orientation Short 7"}, Field::Rotation, "90"},
        {"rotation-8", Kind::Jpeg, {"set Exif.Image.Orientation Short 8"}, Field::Rotation, "270"},
        {"rotation-xmp", Kind::Jpeg, {"set Xmp.tiff.Orientation 6"}, Field::Rotation, "90"},
        {"rotation-exif-first", Kind::Jpeg, {"set Exif.Image.Orientation Short 3", "set Xmp.tiff.Orientation 6"},
         Field::Rotation, "180"},
        {"rotation-tiff", Kind::Tiff, {"set Exif.Image.Orientation Short 8"}, Field::Rotation, "270"},
        // Format: by content.
        {"format-jpeg", Kind::Jpeg, {}, Field::Format, "jpg"},
        {"format-png", Kind::Png, {}, Field::Format, "png"},
        {"format-tiff", Kind::Tiff, {}, Field::Format, "tiff"},
        {"format-dng", Kind::Tiff, {"set Exif.Image.DNGVersion Byte 1 4 0 0"}, Field::Format, "dng"},
        // Sidecars replace the embedded XMP; name.ext.xmp before name.xmp; a broken one is passed over.
        {"sidecar-name-ext", Kind::Jpeg, {"set Xmp.dc.title inside"}, Field::Title, "outside",
         {{".jpg.xmp", title("outside")}}},
        {"sidecar-name", Kind::Jpeg, {"set Xmp.dc.title inside"}, Field::Title, "outside",
         {{".xmp", title("outside")}}},
        {"sidecar-both", Kind::Jpeg, {}, Field::Title, "darktable",
         {{".xmp", title("lightroom")}, {".jpg.xmp", title("darktable")}}},
        {"sidecar-replaces", Kind::Jpeg, {"set Xmp.dc.title inside", "set Xmp.xmp.Rating 1"}, Field::Title,
         "sidecar-replaces", {{".jpg.xmp", "<xmp:Rating>5</xmp:Rating>"}}},
        {"sidecar-rating", Kind::Jpeg, {"set Xmp.xmp.Rating 1", "set Exif.Image.Rating Short 2"}, Field::Rating, "5",
         {{".jpg.xmp", "<xmp:Rating>5</xmp:Rating>"}}},
        {"sidecar-broken", Kind::Jpeg, {"set Xmp.dc.title inside"}, Field::Title, "inside",
         {{".jpg.xmp", "<dc:title><rdf:Alt><unclosed"}}},
        {"sidecar-png", Kind::Png, {}, Field::Keywords, "one|two",
         {{".png.xmp", "<dc:subject><rdf:Bag><rdf:li>one</rdf:li><rdf:li>two</rdf:li></rdf:Bag></dc:subject>"}}},
    };
    return all;
}

// Must fit the sidecar suffixes in the table, such as ".jpg.xmp". A TIFF file is named .tif while
// its format answer is "tiff", so the two cannot be swapped.
const char* extensionOf(Kind kind) { return kind == Kind::Jpeg ? ".jpg" : kind == Kind::Png ? ".png" : ".tif"; }

// The file's creation time in the notation of the answers, to stand in for "<birth>". It cannot be
// set like the modification time, so it has to be asked from the file system.
std::string birthTime(const std::filesystem::path& path) {
    struct statx facts {};
    // statx() may succeed on a file system that keeps no birth time; only the mask tells whether
    // the field was filled. In both failures the result is "-", and the case then expects
    // "Imported=-".
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &facts) != 0 || !(facts.stx_mask & STATX_BTIME)) return "-";
    // Whole microseconds, cut and not rounded: 5 s and 250,000,999 ns give 5,250,000. The seconds
    // are widened to 64 bits before they are multiplied.
    return utc(Foundation::Date(std::chrono::microseconds(std::int64_t{facts.stx_btime.tv_sec} * 1'000'000 +
                                                          facts.stx_btime.tv_nsec / 1000)));
}

// GoogleTest finds this through the type's namespace and prints a failing case by its name;
// without it the parameter would be shown as raw bytes.
void PrintTo(const MetadataCase& c, std::ostream* out) { *out << c.name; }

// Makes the photo, its metadata and its sidecars in the given folder. Both the shared folder and
// the single-case tests go through here, so they see the same files.
void makeCase(const std::filesystem::path& folder, const MetadataCase& c) {
    const auto photo = folder / (c.name + extensionOf(c.kind));
    makePhoto(photo, c.kind, c.width, c.height);
    applyMetadata(photo, c.commands);
    for (const auto& sidecar : c.sidecars) {
        // The broken sidecar is recognised by this text and written as it stands. The others hold
        // only RDF properties and need writeSidecar() to make a full XMP file of them.
        if (sidecar.properties.find("<unclosed") != std::string::npos)
            writeFile(folder / (c.name + sidecar.suffix), sidecar.properties);
        else
            writeSidecar(folder / (c.name + sidecar.suffix), sidecar.properties);
    }
    // Has to come last, as writing the metadata changes the file and with it the modification
    // time.
    setModified(photo, kModified);
}

// Every case's photo in one folder, read once by one worker.
class MetadataFolder : public testing::Test {
protected:
    // GoogleTest runs this once before the first test of the suite, so all photos are made and
    // read a single time and the tests only compare.
    static void SetUpTestSuite() {
        sFolder = new TemporaryDirectory();
        for (const auto& c : cases()) makeCase(sFolder->path(), c);
        // One worker gives the answers that the run with eight is measured against.
        auto opened = openSource({sFolder->path()}, 1);
        ASSERT_TRUE(opened);
        sAnswers = new std::vector<Answers>(opened->readAll());
        // Taken after readAll(), so that warnings raised while reading are included. Copies are
        // needed, since the source ends with this function.
        sWarnings = new std::vector<std::string>(opened->warnings);
    }
    // Deleting a null pointer does nothing, so this also holds when the set-up stopped before the
    // answers were read.
    static void TearDownTestSuite() {
        delete sAnswers;
        delete sWarnings;
        delete sFolder;
    }

    // Static because GoogleTest makes a new fixture object for every test. The tests share this
    // folder and must leave it unchanged, or the result would depend on their order.
    static TemporaryDirectory* sFolder;
    static std::vector<Answers>* sAnswers;
    static std::vector<std::string>* sWarnings;
};

TemporaryDirectory* MetadataFolder::sFolder = nullptr;
std::vector<Answers>* MetadataFolder::sAnswers = nullptr;
std::vector<std::string>* MetadataFolder::sWarnings = nullptr;

// One test for each entry of cases(). It does not use the shared folder, so a single case can be
// run by itself.
class MetadataPrecedence : public testing::TestWithParam<MetadataCase> {};

// Makes the one photo in a folder of its own, where no other case's sidecar can play a part, and
// compares only the field that the case names.
TEST_P(MetadataPrecedence, AnswersFromTheRightSource) {
    const MetadataCase& c = GetParam();
    TemporaryDirectory folder;
    makeCase(folder.path(), c);
    // Must follow the naming in makeCase(), as the path is compared and the birth time is read
    // from it.
    const auto photo = folder / (c.name + extensionOf(c.kind));
    auto opened = openSource({folder.path()}, 1);
    ASSERT_TRUE(opened);
    const auto all = opened->readAll();
    // Also shows that a sidecar beside the photo is not taken for a photo itself.
    ASSERT_EQ(all.size(), 1u);
    const Answers* answers = &all.front();
    EXPECT_EQ(answers->path, photo.string());
    std::string expected = c.expected;
    // Filled in only now, because the birth time is not known before the file exists. The 7 is the
    // length of "<birth>", and the text after it, if there is any, stays.
    if (const auto birth = expected.find("<birth>"); birth != std::string::npos)
        expected.replace(birth, 7, birthTime(photo));
    // Every value of Field needs its case in the switch: for a value left out the pointer would
    // stay null and be dereferenced below.
    const std::string* got = nullptr;
    switch (c.field) {
        case Field::Title: got = &answers->title; break;
        case Field::Date: got = &answers->date; break;
        case Field::Tiff: got = &answers->tiff; break;
        case Field::Size: got = &answers->size; break;
        case Field::Keywords: got = &answers->keywords; break;
        case Field::Comments: got = &answers->comments; break;
        case Field::Rating: got = &answers->rating; break;
        case Field::Rotation: got = &answers->rotation; break;
        case Field::Format: got = &answers->format; break;
    }
    // Prints all the answers on a failure, since a wrong value often belongs to another source
    // whose traces show there.
    EXPECT_EQ(*got, expected) << *answers;
}

INSTANTIATE_TEST_SUITE_P(Cases, MetadataPrecedence, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<MetadataCase>& param) {
                             // Test names may hold only letters, digits and underscores, so
                             // "title-xmp" becomes title_xmp. Two names that differ only in "-"
                             // and "_" would clash.
                             std::string name = param.param.name;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

// Counts the photos of the whole table in one folder, so sidecars must not add rows and none of
// the cases may be lost.
TEST_F(MetadataFolder, EveryPhotoIsReadAndOnlyTheBrokenSidecarWarns) {
    EXPECT_EQ(sAnswers->size(), cases().size());
    // An ASSERT, because front() below needs the one warning to be there. It also shows that
    // impossible dates and sound sidecars raise no warning.
    ASSERT_EQ(sWarnings->size(), 1u);
    const std::string photo = (sFolder->path() / "sidecar-broken.jpg").string();
    const std::string sidecar = (sFolder->path() / "sidecar-broken.jpg.xmp").string();
    // The warning opens with the photo it is about and mentions the sidecar at fault further on,
    // so a reader can find both files.
    EXPECT_EQ(sWarnings->front().rfind(photo + ": ", 0), 0u) << sWarnings->front();
    EXPECT_NE(sWarnings->front().find(sidecar), std::string::npos) << sWarnings->front();
}

// Reads the shared folder again with eight workers. The vectors are compared element by element,
// so the photos have to come out in the same order too, whichever worker finishes first.
TEST_F(MetadataFolder, EightWorkersAnswerAsOneDoes) {
    auto opened = openSource({sFolder->path()}, 8);
    ASSERT_TRUE(opened);
    // Must stand before the comparison of the warnings, which are complete only when everything
    // has been read.
    EXPECT_EQ(opened->readAll(), *sAnswers);
    EXPECT_EQ(opened->warnings, *sWarnings);
}

}  // namespace
