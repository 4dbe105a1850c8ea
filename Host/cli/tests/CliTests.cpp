// The gleanery command end to end: the built program run on photos made here, its files read back
// by readers of their own (Python's csv and plistlib, xmllint and ElementTree for XHTML).
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport/Command.h"
#include "TestSupport/Files.h"
#include "TestSupport/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using TestSupport::readFile;
using TestSupport::shellQuoted;
using TestSupport::writeFile;

// What one shell line left behind. It holds copies of the captured text, so it stays valid after a
// later run overwrites the files the text was read from.
struct Outcome {
    // Stays -1 when the shell was ended by a signal, so a crash cannot be taken for the program's
    // own 0 (done), 1 (failed) or 2 (usage error).
    int status = -1;
    std::string out;
    std::string err;
};

// The fixture keeps two kinds of state. The program's path and the photo folder are static, made
// once and shared by the tests, which therefore must not change the photos: counts, titles and
// ratings in many tests rest on them. Everything a test writes belongs in mDir, which SetUp makes
// anew for it. A test builds a command with gleanery(), runs it with run() or shell(), and hands
// the written file to read() for its rows.
class CliTest : public ::testing::Test {
protected:
    // Runs once before the first test. An ASSERT that fails returns from here at once, leaving the
    // statics that were not yet set null, which TearDownTestSuite copes with.
    static void SetUpTestSuite() {
        const char* build = std::getenv("GLEANERY_BUILD_DIR");
        // Has to come before the path is built, since an fs::path must not be made from a null
        // pointer.
        ASSERT_NE(build, nullptr) << "GLEANERY_BUILD_DIR is not set";
        sProgram = new std::string((fs::path(build) / "bin" / "gleanery").string());
        sRoot = new TestSupport::TemporaryDirectory();

        // Four photos whose walk order (byte order, folders in place) is a, b, "sub dir"/c, z.
        const fs::path photos = *sRoot / "photos";
        // Makes "photos" as well as the folder inside it. The space in the name puts the quoting
        // of paths to the test in every export of the photos.
        fs::create_directories(photos / "sub dir");
        // make holds convert's arguments and metadata those of exiv2. Both go into the shell line
        // as they stand, so they bring their own quotes; the name alone is quoted by the code
        // below.
        struct Photo {
            std::string name, make, metadata;
        };
        // The values hold what the formats have to escape or quote: a comma, double quotes, angle
        // brackets, an ampersand, a non-ASCII letter and a tab. The last entry is an ordinary
        // literal, not a raw one, so that its \t is a real tab. The keywords are two, "one" and
        // "two, three", the second with a comma of its own. b.png records nothing, which is why
        // tests expect its file name's stem as title and 0 as rating.
        const Photo made[] = {
            {"a.jpg", "-size 32x24 xc:red",
             R"(-M'set Xmp.dc.title lang="x-default" Hello, "world" <&>' -M'set Xmp.dc.subject one' )"
             R"(-M'set Xmp.dc.subject two, three' -M'set Xmp.xmp.Rating 4')"},
            {"b.png", "-size 16x16 xc:blue", ""},
            {"sub dir/c.jpg", "-size 8x10 xc:green", R"(-M'set Xmp.dc.title lang="x-default" Café')"},
            {"z.jpg", "-size 10x10 xc:white",
             "-M'set Xmp.dc.title lang=\"x-default\" tab\there' -M'set Xmp.xmp.Rating 1'"},
        };
        // A title that was silently not written would show up as a puzzling mismatch in some later
        // test, so each tool's exit status is checked here, with the photo's name in the message.
        for (const Photo& photo : made) {
            const std::string path = shellQuoted((photos / photo.name).string());
            ASSERT_EQ(std::system(("convert " + photo.make + " " + path).c_str()), 0) << photo.name;
            if (!photo.metadata.empty()) {
                ASSERT_EQ(std::system(("exiv2 " + photo.metadata + " " + path).c_str()), 0) << photo.name;
            }
        }
    }

    // Deleting a null pointer does nothing, so this also works when SetUpTestSuite stopped early.
    // The pointers are reset so that nothing can reach the deleted objects through them.
    static void TearDownTestSuite() {
        delete sRoot;
        delete sProgram;
        sRoot = nullptr;
        sProgram = nullptr;
    }

    void SetUp() override {
        // Test names differ within a suite, so no two tests share a folder. A test must not be
        // called "photos", or its folder would be the shared one.
        mDir = *sRoot / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Makes mDir too, which shell() needs, as it changes into that folder before running
        // anything.
        fs::create_directories(mDir / "home");
    }

    static fs::path photos() { return *sRoot / "photos"; }
    // The photos in the order the walk yields them, "sub dir" sorting between "b.png" and "z.jpg".
    // Tests compare whole columns with this list and pick entries by index, 0 being a.jpg and 3
    // z.jpg, so it has to change together with the photos made above.
    static std::vector<std::string> photoPaths() {
        return {(photos() / "a.jpg").string(), (photos() / "b.png").string(), (photos() / "sub dir/c.jpg").string(),
                (photos() / "z.jpg").string()};
    }

    /// Variable settings for a command: English (or language), a home folder of the test's own.
    std::string environment(const std::string& language = "en") const {
        // Assignments in front of a command hold for that command alone, and the trailing space
        // lets the command follow directly. More assignments may be put before or after these;
        // when one variable is set twice, the later setting wins. The language goes in unquoted
        // and has to be a plain word.
        return "HOME=" + shellQuoted((mDir / "home").string()) + " LANGUAGE=" + language +
               " LC_ALL=C.UTF-8 GLEANERY_PLUGIN= ";
    }

    /// The shell words that run gleanery with args.
    std::string gleanery(const std::vector<std::string>& args, const std::string& language = "en") const {
        // Each argument is quoted by itself, so an empty one, or one with spaces or a line feed,
        // arrives as exactly one argument. Pipes and redirections must be added to the returned
        // text, not passed as arguments, or the program would get them as words.
        std::string command = environment(language) + shellQuoted(*sProgram);
        for (const std::string& arg : args) command += " " + shellQuoted(arg);
        return command;
    }

    /// Runs a bash command line in the test's folder, capturing what reaches its standard output and error.
    Outcome shell(const std::string& command) const {
        // These two files lie in the test's folder and are overwritten by each run, the reader's
        // runs included. A test that lists mDir will find them there.
        const fs::path out = mDir / "stdout", err = mDir / "stderr";
        // The command is quoted once for the outer shell and then read by bash. With pipefail,
        // "gleanery ... | cat" gives gleanery's failure rather than cat's success. The captures
        // are redirections of bash itself, so a "> file" within the command takes precedence there
        // and leaves the captured output empty.
        const std::string line = "cd " + shellQuoted(mDir.string()) + " && bash -o pipefail -c " +
                                 shellQuoted(command) + " >" + shellQuoted(out.string()) + " 2>" +
                                 shellQuoted(err.string());
        const int result = std::system(line.c_str());
        Outcome outcome;
        // system() returns a wait status, not an exit code: a program that exits with 2 comes back
        // as 512, from which WEXITSTATUS takes the 2.
        outcome.status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
        outcome.out = readFile(out).value_or("");
        outcome.err = readFile(err).value_or("");
        return outcome;
    }

    Outcome run(const std::vector<std::string>& args, const std::string& language = "en") const {
        return shell(gleanery(args, language));
    }

    /// The shell words that preload shim into the command they come before.
    static std::string preloading(const char* shim) {
        // The part with :+ keeps sanitizer options that are already set and puts a colon after
        // them; with none set it expands to nothing. "detect_leaks=0" thus becomes
        // "detect_leaks=0:verify_asan_link_order=0". Without the added option AddressSanitizer
        // refuses to start when a preloaded library comes before its runtime. The shim's path goes
        // in unquoted and must hold no spaces.
        return std::string("LD_PRELOAD=") + shim +
               " ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0 ";
    }

    /// A folder with one photo whose path holds U+0001, which no XML property list can carry (the host
    /// keeps paths byte for byte), so that its property-list export fails.
    fs::path photoNoPropertyListCarries() const {
        const fs::path bad = mDir / "bad";
        fs::create_directories(bad);
        // The hex escape ends before the "t" of "tone", which is no hexadecimal digit, so exactly
        // one control character lies between the two words.
        const std::string made = "convert -size 8x8 xc:red " + shellQuoted((bad / "ring\x01tone.jpg").string());
        // EXPECT and not ASSERT, because an ASSERT returns without a value and so cannot stand in
        // a function that returns a path.
        EXPECT_EQ(std::system(made.c_str()), 0);
        return bad;
    }

    /// What the reader of kind makes of the file.
    json read(const std::string& kind, const fs::path& file) const {
        // The reader is a separate Python script, run through shell(), so its output replaces the
        // captured output of the export before it. Whatever the format, its answer is JSON with
        // the table under "rows"; for a property list the records' keys are under "keys".
        const Outcome reading = shell("python3 " + shellQuoted(GLEANERY_EXPORT_READER) + " " + kind + " " +
                                      shellQuoted(file.string()));
        EXPECT_EQ(reading.status, 0) << reading.err;
        // Parsing the output of a failed reader would throw. Empty arrays in its place let the
        // caller go on to its own checks, after the failure above has been recorded with the
        // reader's message.
        if (reading.status != 0) return json::object({{"rows", json::array()}, {"keys", json::array()}});
        return json::parse(reading.out);
    }

    // Takes one cell from each row, beginning at row from. The default of 1 steps over the row of
    // labels; exports made without --header need 0, or their first photo would be dropped. A row
    // too short, or a cell that is no string, throws and so fails the test.
    static std::vector<std::string> column(const json& rows, std::size_t index, std::size_t from = 1) {
        std::vector<std::string> cells;
        for (std::size_t r = from; r < rows.size(); ++r) cells.push_back(rows[r].at(index).get<std::string>());
        return cells;
    }

    // Made by SetUpTestSuite and deleted by TearDownTestSuite; static because the tests run on
    // separate fixture objects.
    static std::string* sProgram;
    // Holds the shared "photos" folder and, next to it, one folder for each test that has run.
    static TestSupport::TemporaryDirectory* sRoot;
    // The running test's folder, also the working directory of its commands: a relative path in a
    // command or in a list of files is looked up here.
    fs::path mDir;
};

std::string* CliTest::sProgram = nullptr;
TestSupport::TemporaryDirectory* CliTest::sRoot = nullptr;

TEST_F(CliTest, EachFormatHoldsTheChosenColumnsUnderTheirLabelsForEveryPhotoInFolderOrder) {
    // JSON is left out because it has no row of labels, which the counts below include; another
    // test covers it.
    for (const std::string format : {"csv", "txt", "html", "plist"}) {
        SCOPED_TRACE(format);
        const fs::path file = mDir / ("out." + format);
        const Outcome export_ = run({"export", "--fields", "title,path,rating", "--header", "--format", format, "-o",
                                     file.string(), photos().string()});
        ASSERT_EQ(export_.status, 0) << export_.err;
        EXPECT_EQ(export_.out, "Exported 4 photos to " + file.string() + "\n");

        const json read = CliTest::read(format, file);
        const json& rows = read["rows"];
        // One row of labels and four photos. It is an ASSERT because the lines below index into
        // the rows.
        ASSERT_EQ(rows.size(), 5u) << rows.dump();
        EXPECT_EQ(rows[0], json({"Title", "Path", "Rating"}));
        // b.png has no recorded title and shows its file name's stem. In the same way the two
        // photos without a rating show 0 further down.
        EXPECT_EQ(column(rows, 0), (std::vector<std::string>{"Hello, \"world\" <&>", "b", "Café", "tab\there"}));
        EXPECT_EQ(column(rows, 1), photoPaths());
        EXPECT_EQ(column(rows, 2), (std::vector<std::string>{"4", "0", "0", "1"}));
        // The property list's records are dictionaries, and their keys stay the catalogue's own
        // even when the values are labels, so the label row has the same keys as the photos.
        if (format == "plist") {
            for (const json& keys : read["keys"]) EXPECT_EQ(keys, json({"TitleKey", "PathKey", "RatingKey"}));
        }
    }
}

TEST_F(CliTest, FieldsAreNamedByShortNameLabelKeyOrKeyStemInAnyCaseAndKeepTheirOrder) {
    struct Case {
        std::string fields, language;
        std::vector<std::string> header;
    };
    // Each row mixes ways of naming a field. In the second, "RatingKey" is a key, " widthkey " a
    // key in lower case with spaces around it, and "createddate" the stem of CreatedDateKey.
    // "HÖHE" needs case folding beyond ASCII. The expected header shows that the order typed is
    // the order exported, and that labels follow the language whatever kind of name was used.
    const Case cases[] = {
        {"path,TITLE,Created", "en", {"Path", "Title", "Created"}},
        {"RatingKey, widthkey ,createddate", "en", {"Rating", "Width", "Created"}},
        {"HÖHE,titel,Pfad", "de", {"Höhe", "Titel", "Pfad"}},
        {"HeightKey,format", "fr", {"Hauteur", "Format"}},
        // Short names are the same in every language; the labels are the user's.
        {"created,path", "de", {"Aufgenommen", "Pfad"}},
        {"archived,Modified,title", "fr", {"Archivage", "Modification", "Titre"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        // The same file serves all cases, so each export also has to replace what the one before
        // it wrote.
        const fs::path file = mDir / "fields.csv";
        const Outcome export_ =
            run({"export", "--fields", c.fields, "--header", "-o", file.string(), photos().string()}, c.language);
        ASSERT_EQ(export_.status, 0) << export_.err;
        const json rows = read("csv", file)["rows"];
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows[0], json(c.header));
    }
}

// The columns of `gleanery fields`: short name, label, key.
std::vector<std::vector<std::string>> listedFields(const std::string& listing) {
    // Cells are taken to be at least two spaces apart, so a label with a single space in it stays
    // whole. In "title     Title     TitleKey" the first gap is at 5, which gives "title", and the
    // next cell starts at 10.
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        for (std::size_t at = 0; at < line.size();) {
            const std::size_t gap = line.find("  ", at);
            // For the last cell gap is npos, and the huge length that results is cut to the rest
            // of the line by substr.
            cells.push_back(line.substr(at, gap - at));
            // Either value ends the loop when nothing follows: the line's size after the last
            // cell, or npos after trailing spaces. An empty line becomes a row without cells,
            // which the caller's check for three columns catches.
            at = gap == std::string::npos ? line.size() : line.find_first_not_of(' ', gap);
        }
        rows.push_back(cells);
    }
    return rows;
}

TEST_F(CliTest, WithoutFieldsTheDefaultSetAndWithAllFieldsEveryFieldInTheCataloguesOrderInEveryLanguage) {
    const fs::path file = mDir / "default.csv";
    ASSERT_EQ(run({"export", "--header", "-o", file.string(), photos().string()}).status, 0);
    // These seven are the fields an export takes when none are asked for, in this order.
    EXPECT_EQ(read("csv", file)["rows"][0],
              json({"Path", "Title", "Created", "Width", "Height", "Keywords", "Rating"}));

    // The order goes by key and must not move with the language: sorted by their German or French
    // labels the fields would come out differently.
    const std::vector<std::string> keys = {"ArchivedDateKey", "CommentsKey", "CreatedDateKey", "FormatKey",
                                           "HeightKey",       "KeywordsKey", "ModifiedDateKey", "PathKey",
                                           "RatingKey",       "RotationKey", "TitleKey",       "WidthKey"};
    for (const std::string language : {"en", "de", "fr"}) {
        SCOPED_TRACE(language);
        // The listing shows the fields in the order --all-fields takes them, with the labels of the language.
        const Outcome listing = run({"fields"}, language);
        ASSERT_EQ(listing.status, 0) << listing.err;
        std::vector<std::string> names, labels, listedKeys;
        // The listing is split into its three columns so that the labels it shows can be compared
        // with the header of a real export. The translated labels therefore need not be written
        // down in this test.
        for (const auto& row : listedFields(listing.out)) {
            ASSERT_EQ(row.size(), 3u) << listing.out;
            names.push_back(row[0]);
            labels.push_back(row[1]);
            listedKeys.push_back(row[2]);
        }
        EXPECT_EQ(names, (std::vector<std::string>{"archived", "comments", "created", "format", "height", "keywords",
                                                   "modified", "path", "rating", "rotation", "title", "width"}));
        EXPECT_EQ(listedKeys, keys);

        // A property list shows both sides at once: its first row holds the labels, its records
        // carry the keys.
        const fs::path plist = mDir / ("all-" + language + ".plist");
        ASSERT_EQ(run({"export", "--all-fields", "--header", "-o", plist.string(), photos().string()}, language).status,
                  0);
        const json read = CliTest::read("plist", plist);
        EXPECT_EQ(read["rows"][0], json(labels));
        for (const json& recordKeys : read["keys"]) EXPECT_EQ(recordKeys, json(keys));
    }
}

TEST_F(CliTest, ListingsShowLabelsWithKeysAndDescriptionsWithExtensions) {
    const Outcome fields = run({"fields"});
    ASSERT_EQ(fields.status, 0) << fields.err;
    // The line feeds at both ends make the text a whole line, so the spacing that lines up the
    // columns is checked along with the words.
    EXPECT_NE(fields.out.find("\ntitle     Title     TitleKey\n"), std::string::npos) << fields.out;
    EXPECT_NE(fields.out.find("\ncreated   Created   CreatedDateKey\n"), std::string::npos) << fields.out;

    const Outcome formats = run({"formats"});
    ASSERT_EQ(formats.status, 0) << formats.err;
    std::vector<std::string> extensions;
    std::istringstream lines(formats.out);
    // The extension is the last word of a line. Where a line has no space, rfind gives npos,
    // adding 1 wraps to 0, and the whole line is taken.
    for (std::string line; std::getline(lines, line);) extensions.push_back(line.substr(line.rfind(' ') + 1));
    // The order counts as well: it is the order in which the formats are listed.
    EXPECT_EQ(extensions, (std::vector<std::string>{"csv", "json", "txt", "html", "plist"})) << formats.out;
    EXPECT_NE(formats.out.find("XHTML table"), std::string::npos) << formats.out;
    // The help of the option that takes them names them all.
    const std::string help = run({"export", "--help"}).out;
    const std::size_t option = help.find("--format");
    ASSERT_NE(option, std::string::npos) << help;
    // Cuts out the one line on which --format first appears, so that an extension mentioned
    // elsewhere in the help cannot satisfy the check.
    const std::string optionLine = help.substr(option, help.find('\n', option) - option);
    for (const std::string& extension : extensions) EXPECT_NE(optionLine.find(extension), std::string::npos) << optionLine;

    // A description names its format as well as the extension does.
    const fs::path file = mDir / "table.html";
    // Written in another case than the listing's "XHTML table", so this also shows that
    // descriptions are matched without regard to case.
    ASSERT_EQ(run({"export", "--format", "xhtml TABLE", "-o", file.string(), photos().string()}).status, 0);
    EXPECT_EQ(read("html", file)["rows"].size(), 4u);
}

TEST_F(CliTest, HelpAndVersionSucceedOnStandardOutput) {
    // Each pair is a command line and a piece of text it must print. The version is matched no
    // further than its major number here; another test compares it whole.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--help"}, "export"},
        {{"export", "--help"}, "Examples:"},
        {{"--version"}, "gleanery 1."},
    };
    // What is asked for goes to standard output with status 0, so it can be piped; the same kind
    // of text after a mistake belongs on standard error with status 2.
    for (const auto& [args, said] : cases) {
        SCOPED_TRACE(args.back());
        const Outcome result = run(args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.out.find(said), std::string::npos) << result.out;
    }
}

TEST_F(CliTest, UnknownNamesAndBadOptionsAreUsageErrorsThatWriteNothing) {
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> said;  // what standard error must hold
    };
    const std::string file = (mDir / "never.csv").string();
    const std::string from = photos().string();
    // The first case wants the known fields listed with label and key, so that the user can
    // correct the name without a second command. In the third, "title" and "TitleKey" are two
    // names of one field, which shows that duplicates are found after the names are resolved and
    // not by comparing text.
    const Case cases[] = {
        {{"export", "--fields", "title,colour", "-o", file, from}, {"colour", "Title (TitleKey)", "Width (WidthKey)"}},
        {{"export", "--fields", "title,,path", "-o", file, from}, {"empty field name"}},
        {{"export", "--fields", "title,TitleKey", "-o", file, from}, {"Title is named twice"}},
        {{"export", "--format", "xls", "-o", file, from}, {"xls", "csv", "txt", "html", "plist"}},
        {{"export", "--fields", "title", "--all-fields", "-o", file, from}, {"--all-fields"}},
        {{"export", "--jobs", "0", "-o", file, from}, {"--jobs"}},
        {{"export", "-o", file}, {"PATH"}},
        {{"import", from}, {"subcommand"}},
    };
    for (const Case& c : cases) {
        // Reads the second argument unasked, so each case needs at least two arguments; the third
        // is added where there is one.
        SCOPED_TRACE(c.args[1] + (c.args.size() > 2 ? " " + c.args[2] : ""));
        const Outcome result = run(c.args);
        // A status of 2 marks a command line that is wrong in itself, unlike the 1 of an export
        // that was tried and failed.
        EXPECT_EQ(result.status, 2) << result.err;
        for (const std::string& text : c.said) EXPECT_NE(result.err.find(text), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(file));
    }
}

TEST_F(CliTest, StandardOutputGetsTheBytesThroughAPipeAndIntoTheShellsFile) {
    const fs::path reference = mDir / "reference.csv";
    // An export straight to a file supplies the bytes that the ways through standard output are
    // measured against.
    ASSERT_EQ(run({"export", "--header", "-o", reference.string(), photos().string()}).status, 0);
    const std::string expected = readFile(reference).value_or("");
    ASSERT_FALSE(expected.empty());
    // The export is staged in a temporary folder of its own, which must go again.
    fs::create_directories(mDir / "tmp");
    // TMPDIR points at an empty folder of the test's own, so that anything staged there and left
    // behind can be seen at the end.
    const std::string command = "TMPDIR=" + shellQuoted((mDir / "tmp").string()) + " " +
                                gleanery({"export", "--header", "-o", "-", photos().string()});

    const Outcome piped = shell(command + " | cat");
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, expected);
    // With the export itself on standard output, the closing line has to go to standard error, or
    // it would end up in the data.
    EXPECT_EQ(piped.err, "Exported 4 photos to standard output\n");

    const fs::path file = mDir / "redirected.csv";
    const Outcome redirected = shell(command + " > " + shellQuoted(file.string()));
    ASSERT_EQ(redirected.status, 0) << redirected.err;
    EXPECT_EQ(readFile(file), expected);
    // The redirection inside the command takes the output away from the capture, so the capture
    // has to be empty.
    EXPECT_EQ(redirected.out, "");

    // Appending keeps what the file held; the export follows it.
    writeFile(file, "before\n");
    // The shell has opened the file for appending. A program that opened it anew by name, or
    // truncated it, would lose the "before" line.
    ASSERT_EQ(shell(command + " >> " + shellQuoted(file.string())).status, 0);
    EXPECT_EQ(readFile(file), "before\n" + expected);

    // Both folders were empty at the start, so whatever is in them now was left by the exports
    // above.
    for (const fs::path& folder : {mDir / "home", mDir / "tmp"}) {
        for (const auto& entry : fs::directory_iterator(folder)) ADD_FAILURE() << "left behind: " << entry.path();
    }
}

TEST_F(CliTest, WithoutOutputTheFileGoesWhereThePluginProposesAndAFolderTakesItsFileName) {
    const Outcome home = run({"export", "--format", "html", photos().string()});
    ASSERT_EQ(home.status, 0) << home.err;
    // HOME in the test's environment leads here, which keeps the user's own home out of it. The
    // extension follows the format asked for.
    const fs::path proposed = mDir / "home" / "Gleanery.html";
    EXPECT_EQ(home.out, "Exported 4 photos to " + proposed.string() + "\n");
    EXPECT_EQ(read("html", proposed)["rows"].size(), 4u);

    fs::create_directories(mDir / "folder");
    // The destination is a folder that exists, so the proposed file name is put into it instead of
    // the folder being taken for a file.
    const Outcome folder = run({"export", "--format", "plist", "-o", (mDir / "folder").string(), photos().string()});
    ASSERT_EQ(folder.status, 0) << folder.err;
    EXPECT_EQ(read("plist", mDir / "folder" / "Gleanery.plist")["rows"].size(), 4u);
}

TEST_F(CliTest, ADestinationThatCannotBeWrittenExitsOneNamingItAndLeavesNoFile) {
    writeFile(mDir / "plain", "a file, not a folder\n");
    // The two fail differently in the system: the first has a file where a folder is needed, the
    // second has no such folder at all.
    const fs::path destinations[] = {mDir / "plain" / "out.csv", mDir / "missing" / "out.csv"};
    for (const fs::path& destination : destinations) {
        SCOPED_TRACE(destination.string());
        const Outcome result = run({"export", "-o", destination.string(), photos().string()});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find(destination.string()), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        // fs::exists answers false, and does not throw, even when a parent in the path is an
        // ordinary file, so the first destination can be asked about like the second.
        EXPECT_FALSE(fs::exists(destination));
    }
    EXPECT_EQ(readFile(mDir / "plain"), "a file, not a folder\n");
}

TEST_F(CliTest, AFailedExportLeavesTheFileThatWasThereAndExitsOneWithTheReason) {
    const fs::path bad = photoNoPropertyListCarries();
    const fs::path file = mDir / "kept.plist";
    // Known content at the destination shows whether the failing export touched it: a program that
    // opened the file for writing first would have emptied it.
    writeFile(file, "what was there\n");

    // The photo's path is the one field exported, so the control character in it is what stops the
    // property list.
    const Outcome result = run({"export", "--fields", "path", "--format", "plist", "-o", file.string(), bad.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("U+0001"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(file.string()), std::string::npos) << result.err;
    EXPECT_EQ(readFile(file), "what was there\n");
    // An entry whose name begins with a dot would be a temporary file that the failed export did
    // not take away. The test's own files have no such names.
    for (const auto& entry : fs::directory_iterator(mDir))
        EXPECT_NE(entry.path().filename().string().front(), '.') << "left behind: " << entry.path();

    // Bound for standard output, the same failure writes nothing there.
    const Outcome piped = shell(gleanery({"export", "--format", "plist", "-o", "-", bad.string()}) + " | cat");
    EXPECT_EQ(piped.status, 1);
    EXPECT_EQ(piped.out, "");
    EXPECT_NE(piped.err.find("standard output"), std::string::npos) << piped.err;
}

// Success is what the run reports, never that a file is at the destination: it may be one from before.
TEST_F(CliTest, AnExportThatWritesNothingFailsWhenItsFailureIsNotLoggedAndAFileWasThere) {
    const fs::path bad = photoNoPropertyListCarries();
    const fs::path file = mDir / "kept.plist";
    writeFile(file, "what was there\n");

    // The shim is preloaded into the program alone, as the assignment stands in front of its
    // command. With the reason kept out of the log, the status has to come from the export's
    // result.
    const Outcome result = shell(preloading(SILENT_LOG) + gleanery({"export", "--fields", "path", "--format", "plist",
                                                                   "-o", file.string(), bad.string()}));
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.out, "");
    // The message names the file and the format, which is what can still be said when no reason
    // was logged.
    EXPECT_NE(result.err.find("error: Nothing written to " + file.string() + ": the plist export failed"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(readFile(file), "what was there\n");
}

TEST_F(CliTest, MissingInputsFailNamingThemAndBadPhotosOnlyWarn) {
    const fs::path missing = mDir / "no such folder";
    // One good folder and one that is missing: the missing one stops the whole export, so a
    // mistyped path cannot pass as a smaller table.
    const Outcome result = run({"export", "-o", (mDir / "x.csv").string(), photos().string(), missing.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find(missing.string()), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(mDir / "x.csv"));

    // A damaged photo and a named file that is no photo: warned about, and the export goes on.
    const fs::path odd = mDir / "odd";
    fs::create_directories(odd);
    // The length is given because the bytes include NULs, at which a plain literal would end. The
    // literal is split after \x10 because the "E" that follows is a hexadecimal digit and would
    // otherwise become part of the escape.
    writeFile(odd / "broken.jpg", std::string_view("\xFF\xD8\xFF\xE1\x00\x10"
                                                   "Exif\0\0II*\0",
                                                   16));
    writeFile(mDir / "notes.txt", "not a photo\n");
    const fs::path file = mDir / "odd.csv";
    // Three inputs, three outcomes: the damaged photo keeps its row with a warning, the text file
    // gets a warning and no row, and the good photo is exported as usual.
    const Outcome warned = run({"export", "--fields", "path", "-o", file.string(), odd.string(),
                                (mDir / "notes.txt").string(), (photos() / "b.png").string()});
    EXPECT_EQ(warned.status, 0) << warned.err;
    EXPECT_NE(warned.err.find("warning: " + (mDir / "notes.txt").string() + ": not a photo"), std::string::npos)
        << warned.err;
    EXPECT_NE(warned.err.find((odd / "broken.jpg").string()), std::string::npos) << warned.err;
    const json rows = read("csv", file)["rows"];
    // There is no --header here, so the rows count from 0. The order is that of the arguments.
    EXPECT_EQ(column(rows, 0, 0),
              (std::vector<std::string>{(odd / "broken.jpg").string(), (photos() / "b.png").string()}));
}

// Runs a bash command line with its standard error on a pseudo-terminal; out is what reached it.
const char* const kOnTerminal = R"(python3 -c '
import os, pty, subprocess, sys
master, slave = pty.openpty()
child = subprocess.Popen(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=slave)
os.close(slave)
seen = b""
while True:
    try:
        chunk = os.read(master, 65536)
    except OSError:
        break
    if not chunk:
        break
    seen += chunk
sys.stdout.buffer.write(seen)
sys.exit(child.wait())
' )";

TEST_F(CliTest, ProgressIsDrawnOnlyOnATerminalAndNotWithQuiet) {
    const std::string onTerminal = kOnTerminal;
    const std::string file = (mDir / "progress.csv").string();
    // These settings go before python3 and reach gleanery by inheritance, since the script starts
    // its words directly and not through a shell.
    const std::string env = environment();

    // The words after the script are the command it runs. gleanery's standard output is thrown
    // away there, so what comes back as out is what it wrote to the terminal.
    const Outcome drawn = shell(env + onTerminal + shellQuoted(*sProgram) + " export -o " + shellQuoted(file) + " " +
                                shellQuoted(photos().string()));
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_NE(drawn.out.find("Reading photo metadata"), std::string::npos) << drawn.out;
    EXPECT_NE(drawn.out.find("%"), std::string::npos) << drawn.out;
    // The carriage return goes to the start of the line and the escape sequence clears from there
    // to its end. Coming last, they leave an empty line for the shell's prompt.
    EXPECT_TRUE(drawn.out.ends_with("\r\x1b[K")) << "the bar is erased when the sheet closes: " << drawn.out;

    const Outcome quiet = shell(env + onTerminal + shellQuoted(*sProgram) + " export --quiet -o " + shellQuoted(file) +
                                " " + shellQuoted(photos().string()));
    ASSERT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.out, "");

    // Here standard error is a file and not a terminal, and without --quiet it still has to stay
    // empty.
    const Outcome plain = run({"export", "-o", file, photos().string()});
    ASSERT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");

    // Choosing among the photos reads them all first, counted on a bar of its own before the export's.
    const Outcome chosen = shell(env + onTerminal + shellQuoted(*sProgram) + " export --min-rating 1 -o " +
                                 shellQuoted(file) + " " + shellQuoted(photos().string()));
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    // The count is of all four photos, because each has to be read before its rating is known.
    const std::size_t choosing = chosen.out.find("4 of 4  Reading photos to choose from");
    EXPECT_NE(choosing, std::string::npos) << chosen.out;
    EXPECT_GT(chosen.out.find("Reading photo metadata"), choosing) << chosen.out;
    // Ratings of at least 1 are those of a.jpg (4) and z.jpg (1), so the export's own progress
    // runs to 2 and not to 4.
    EXPECT_NE(chosen.out.find("Photo 2 of 2"), std::string::npos) << chosen.out;
}

TEST_F(CliTest, OneWorkerAndManyWriteTheSameFile) {
    const fs::path one = mDir / "one.txt", many = mDir / "many.txt";
    ASSERT_EQ(
        run({"export", "--all-fields", "--format", "txt", "--jobs", "1", "-o", one.string(), photos().string()}).status,
        0);
    // Three workers on four photos may finish in any order, so equal files show that rows go by
    // the photo's place in the walk and not by the time it was read. Taking all fields makes the
    // comparison cover the whole catalogue.
    ASSERT_EQ(run({"export", "--all-fields", "--format", "txt", "--jobs", "3", "-o", many.string(), photos().string()})
                  .status,
              0);
    EXPECT_EQ(readFile(one), readFile(many));
    EXPECT_EQ(read("txt", one)["rows"].size(), 4u);
}


TEST_F(CliTest, WithoutFormatTheOutputFilesExtensionChoosesItAndStandardOutputGetsCsv) {
    struct Case {
        std::string name, reader;
    };
    // "photos.TSV" checks two things at once: that the text format answers to a second extension,
    // and that case does not matter.
    const Case cases[] = {{"photos.html", "html"}, {"photos.plist", "plist"}, {"photos.txt", "txt"},
                          {"photos.TSV", "txt"},   {"photos.csv", "csv"},     {"photos.json", "json"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = mDir / c.name;
        const Outcome result = run({"export", "--fields", "title,path", "-o", file.string(), photos().string()});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        const json rows = read(c.reader, file)["rows"];
        ASSERT_EQ(rows.size(), 4u) << rows.dump();
        // The path is the second of the two fields and there is no label row, hence column 1 from
        // row 0.
        EXPECT_EQ(column(rows, 1, 0), photoPaths());
    }

    // A named format wins over the extension, with a warning when they disagree; an extension
    // that names no format keeps CSV, with a warning; standard output without a format is CSV.
    const fs::path mismatched = mDir / "table.html";
    const Outcome told = run({"export", "--format", "csv", "-o", mismatched.string(), photos().string()});
    ASSERT_EQ(told.status, 0) << told.err;
    // Standard error is compared whole, so a second warning or a repeated one would fail here too.
    EXPECT_EQ(told.err, "gleanery: warning: " + mismatched.string() +
                            ": the extension is that of XHTML table, but --format writes CSV (comma-separated values)\n");
    EXPECT_EQ(read("csv", mismatched)["rows"].size(), 4u);

    const fs::path agreeing = mDir / "agreeing.tsv";
    // The extension is not the format's first one, "txt", but still belongs to it, so no warning
    // is due.
    const Outcome same = run({"export", "--format", "txt", "-o", agreeing.string(), photos().string()});
    ASSERT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.err, "");

    const fs::path unknown = mDir / "photos.xlsx";
    const Outcome guessed = run({"export", "-o", unknown.string(), photos().string()});
    ASSERT_EQ(guessed.status, 0) << guessed.err;
    // A guess is a warning and not an error: the file is written under the name the user gave,
    // with CSV inside.
    EXPECT_EQ(guessed.err, "gleanery: warning: " + unknown.string() + ": no format has the extension xlsx; writing CSV\n");
    EXPECT_EQ(read("csv", unknown)["rows"].size(), 4u);

    const fs::path reference = mDir / "reference.csv";
    ASSERT_EQ(run({"export", "--format", "csv", "-o", reference.string(), photos().string()}).status, 0);
    // Standard output has no extension to go by. Its bytes must equal those of an export that asks
    // for CSV by name.
    const Outcome piped = shell(gleanery({"export", "-o", "-", photos().string()}) + " | cat");
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, readFile(reference));
}

TEST_F(CliTest, FilesFromReadsLinesOrNulTerminatedPathsAfterTheNamedOnes) {
    // A name with a line feed in it, which only a NUL-separated list can carry.
    const fs::path odd = mDir / "line\nfeed.jpg";
    ASSERT_EQ(std::system(("convert -size 4x4 xc:black " + shellQuoted(odd.string())).c_str()), 0);
    const std::vector<std::string> all = photoPaths();
    const std::string a = all[0], b = all[1], c = all[2], z = all[3];

    struct Case {
        std::string label;
        std::string list;  // the bytes of the list
        std::vector<std::string> extraArgs;
        std::vector<std::string> paths;  // the exported paths, in order
    };
    // The lists are not in walk order, so the results show that a list's order is kept. The empty
    // line in the first and the empty entries in the last yield no path. In the second, the
    // carriage return before the line feed is not part of the name, and the last line counts
    // although nothing ends it. NULs are added as single characters, or with a length, because a
    // plain literal would stop at them.
    const Case cases[] = {
        {"lines", z + "\n" + c + "\n\n" + a + "\n", {}, {z, c, a}},
        {"lines without the last end, with carriage returns", z + "\r\n" + a, {}, {z, a}},
        {"NUL-terminated", c + '\0' + odd.string() + '\0', {"-0"}, {c, odd.string()}},
        {"NUL-terminated, empty entries, the last end missing", std::string("\0", 1) + z + '\0' + '\0' + b, {"--null"},
         {z, b}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        const fs::path list = mDir / "list";
        writeFile(list, test.list);
        const fs::path file = mDir / "listed.csv";
        // The same bytes are given by name and then on standard input, with "-" for the name, and
        // must yield the same rows.
        for (const bool fromStandardInput : {false, true}) {
            SCOPED_TRACE(fromStandardInput ? "standard input" : "file");
            std::vector<std::string> args = {"export", "--fields", "path", "-o", file.string(), "--files-from",
                                             fromStandardInput ? "-" : list.string()};
            args.insert(args.end(), test.extraArgs.begin(), test.extraArgs.end());
            const std::string command = gleanery(args) + (fromStandardInput ? " < " + shellQuoted(list.string()) : "");
            const Outcome result = shell(command);
            ASSERT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(column(read("csv", file)["rows"], 0, 0), test.paths);
        }
    }

    // The named paths come first, the listed ones after them, in one export.
    writeFile(mDir / "list", z + "\n");
    const fs::path both = mDir / "both.csv";
    // a and b come first although the option with the list stands before them on the command line,
    // so the order does not depend on where the option is.
    const Outcome combined =
        run({"export", "--fields", "path", "-o", both.string(), "--files-from", (mDir / "list").string(), a, b});
    ASSERT_EQ(combined.status, 0) << combined.err;
    EXPECT_EQ(combined.out, "Exported 3 photos to " + both.string() + "\n");
    EXPECT_EQ(column(read("csv", both)["rows"], 0, 0), (std::vector<std::string>{a, b, z}));

    // Without -0 the name with a line feed is two paths that do not exist, each warned about.
    writeFile(mDir / "list", odd.string() + '\n');
    // The list holds one name, but read as lines it is two: the absolute path up to "line", and
    // "feed.jpg", which is relative and looked up in the test's folder. With neither found the
    // export still succeeds, holding no photos.
    const Outcome split = run({"export", "-o", both.string(), "--files-from", (mDir / "list").string()});
    EXPECT_EQ(split.status, 0);
    EXPECT_NE(split.err.find("warning: " + (mDir / "line").string() + ": "), std::string::npos) << split.err;
    EXPECT_NE(split.err.find("warning: feed.jpg: "), std::string::npos) << split.err;
    EXPECT_NE(split.err.find("warning: no photos to export"), std::string::npos) << split.err;

    const fs::path missing = mDir / "no list";
    const Outcome unread = run({"export", "-o", both.string(), "--files-from", missing.string()});
    EXPECT_EQ(unread.status, 1);
    // Warnings are for the entries of a list. The list itself was named on the command line, so
    // when it cannot be read the export fails.
    EXPECT_EQ(unread.err, "gleanery: error: " + missing.string() + ": No such file or directory\n");
}

TEST_F(CliTest, FilesFromRefusesNulsInLinesOverlongEntriesAndListsWithoutEndInOneLine) {
    const std::string a = photoPaths()[0];
    // The NUL is in the middle of the second line, which the expected message counts from 1. Taken
    // as an end, it would have turned the line into a shorter path that the user never wrote.
    writeFile(mDir / "nul", a + "\n" + std::string("/tmp/x.jpg\0/evil.jpg\n", 22));
    writeFile(mDir / "overlong", a + "\n\n" + std::string(4096, 'x') + "\n");
    struct Case {
        std::string label;
        std::string input;  // shell words before gleanery, ending in a pipe, or empty
        std::vector<std::string> list;
        std::string said;  // the whole of standard error after "gleanery: error: "
    };
    const std::string nul = (mDir / "nul").string(), overlong = (mDir / "overlong").string();
    // The later cases never end, so the program must stop by itself while reading. Empty entries
    // count towards the limit of 4000000, or /dev/zero with -0 would be read for ever. The last
    // pipe has lines of 4000 characters, short enough to be paths: with the line feed each takes
    // 4001 bytes, so 256 MiB are full after about 67000 lines, long before the limit on their
    // number.
    const Case cases[] = {
        {"a NUL inside a line", "", {nul}, nul + ": line 2 holds a NUL byte"},
        {"a line longer than any path", "", {overlong}, overlong + ": line 3 is longer than any path (4095 bytes)"},
        {"a NUL-terminated entry longer than any path", "", {overlong, "-0"},
         overlong + ": entry 1 is longer than any path (4095 bytes)"},
        {"/dev/zero as lines", "", {"/dev/zero"}, "/dev/zero: line 1 holds a NUL byte"},
        {"/dev/zero as NUL-terminated entries", "", {"/dev/zero", "-0"},
         "/dev/zero: more than 4000000 entries, the most one export takes"},
        {"a pipe of empty lines without end", "yes '' | ", {"-"},
         "standard input: more than 4000000 lines, the most one export takes"},
        {"a pipe of long lines without end", "yes \"$(printf '%4000s' x)\" | ", {"-"},
         "standard input: longer than 256 MiB, the most one export takes"},
    };
    const fs::path file = mDir / "never.csv";
    for (const Case& test : cases) {
        SCOPED_TRACE(test.label);
        std::vector<std::string> args = {"export", "-o", file.string(), "--files-from"};
        args.insert(args.end(), test.list.begin(), test.list.end());
        // The list "-" takes its bytes from the pipe in front. When gleanery stops reading, the
        // writer is ended by a signal; pipefail reports the last command that failed, which is
        // gleanery, so the status is still 1.
        const Outcome result = shell(test.input + gleanery(args));
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.err.starts_with("gleanery: error: " + test.said)) << result.err;
        // One line feed means one message: an endless list must not bring a warning for each entry
        // before the error.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_FALSE(fs::exists(file));
    }
}

TEST_F(CliTest, ListedPathsThatAreMissingOrDanglingWarnAndTheExportGoesOnButTypedOnesFail) {
    const fs::path dangling = mDir / "dangling.jpg";
    // The link's target is looked up beside the link, where there is no such file.
    fs::create_symlink("gone.jpg", dangling);
    const fs::path missing = mDir / "deleted since.jpg";
    const std::vector<std::string> all = photoPaths();
    // The two bad entries stand between good ones, so the last photo shows that reading goes on
    // past them.
    writeFile(mDir / "list", all[0] + "\n" + dangling.string() + "\n" + missing.string() + "\n" + all[3] + "\n");
    const fs::path file = mDir / "listed.csv";
    const Outcome listed =
        run({"export", "--fields", "path", "-o", file.string(), "--files-from", (mDir / "list").string()});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.err.find("warning: " + missing.string() + ": No such file or directory\n"), std::string::npos)
        << listed.err;
    EXPECT_NE(listed.err.find("warning: " + dangling.string() + ": "), std::string::npos) << listed.err;
    // Three of the four entries count: the two photos and the dangling link. The missing path has
    // no entry on disk and is left out.
    EXPECT_EQ(listed.out, "Exported 3 photos to " + file.string() + "\n");
    // The dangling link keeps its row, as it does in a folder.
    EXPECT_EQ(column(read("csv", file)["rows"], 0, 0), (std::vector<std::string>{all[0], dangling.string(), all[3]}));

    // Typed on the command line, the same paths are slips: nothing is written.
    for (const fs::path& typed : {missing, dangling}) {
        SCOPED_TRACE(typed.string());
        const fs::path never = mDir / "never.csv";
        // A photo that exists is given along with the bad path, so the refusal cannot be put down
        // to having nothing to export.
        const Outcome result = run({"export", "-o", never.string(), all[0], typed.string()});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, "gleanery: error: " + typed.string() + ": No such file or directory\n");
        EXPECT_FALSE(fs::exists(never));
    }
}

TEST_F(CliTest, JsonLeavesTheHeaderOutWithAWarningAndAnExportOfNoPhotosSaysSo) {
    struct Case {
        std::string format;
        std::string warning;  // the whole of standard error
        std::size_t rows;
    };
    // With a label row the four photos make five rows. JSON drops the labels and has four, and it
    // is the one format here that gives a warning.
    const Case cases[] = {
        {"json", "gleanery: warning: --header: JSON has no row of labels; the export holds the photos only\n", 4},
        {"plist", "", 5},
        {"csv", "", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const fs::path file = mDir / ("header." + c.format);
        const Outcome result = run({"export", "--fields", "title,path", "--header", "-o", file.string(), photos().string()});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, c.warning);
        const json rows = read(c.format, file)["rows"];
        ASSERT_EQ(rows.size(), c.rows) << rows.dump();
        // The photos begin after the labels where there are some: for JSON 4 - 4 is 0, for the
        // others 5 - 4 is 1.
        EXPECT_EQ(column(rows, 1, c.rows - 4), photoPaths());
    }

    // A folder without photos makes an export all the same, with a word about it.
    fs::create_directories(mDir / "empty");
    // A file that is no photo, found in a folder, is passed over without a word, unlike one named
    // on the command line. The exact warning below would show any mention of it.
    writeFile(mDir / "empty" / "notes.txt", "no photo\n");
    const fs::path file = mDir / "none.csv";
    const Outcome none = run({"export", "--header", "-o", file.string(), (mDir / "empty").string()});
    ASSERT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.err, "gleanery: warning: no photos to export\n");
    EXPECT_EQ(none.out, "Exported 0 photos to " + file.string() + "\n");
    // The labels are written even though no photo follows them.
    EXPECT_EQ(read("csv", file)["rows"].size(), 1u);
}

// The prologue's style is the same for a table whose first row holds labels and one whose first row
// is a photo, so no rule may tell one row from another by its place.
TEST_F(CliTest, TheXhtmlStyleTellsNoRowFromAnotherWithOrWithoutAHeader) {
    for (const bool header : {false, true}) {
        SCOPED_TRACE(header ? "with a header" : "without a header");
        const fs::path file = mDir / (header ? "header.html" : "plain.html");
        std::vector<std::string> args = {"export", "--fields", "title,path", "-o", file.string(), photos().string()};
        if (header) args.push_back("--header");
        ASSERT_EQ(run(args).status, 0);
        // xmllint reads the document (read checks it is well-formed first) and gives its style sheet.
        const json rows = read("html", file)["rows"];
        // An ASSERT, because the next line reads the first row.
        ASSERT_EQ(rows.size(), header ? 5u : 4u);
        // With a header the first row is labels, without one it is the first photo. These are the
        // two documents that the same style has to suit.
        EXPECT_EQ(rows[0][1], header ? "Path" : photoPaths()[0]);
        // local-name() finds the element whatever its namespace, which a plain "style" would miss
        // in XHTML.
        const Outcome style = shell("xmllint --xpath 'string(//*[local-name()=\"style\"])' " + shellQuoted(file.string()));
        ASSERT_EQ(style.status, 0) << style.err;
        // xmllint gives an empty string when nothing matches, and the searches below would then
        // pass without having looked at a single rule.
        ASSERT_NE(style.out.find("td {"), std::string::npos) << style.out;
        std::string sheet = style.out;
        for (std::size_t open = sheet.find("/*"); open != std::string::npos; open = sheet.find("/*"))
            sheet.erase(open, sheet.find("*/", open) + 2 - open);
        // A selector is the text from the end of one rule to the next opening brace. In "td { x }
        // th { y }" that gives "td " and then " th ", while what lies inside the braces is
        // skipped.
        for (std::size_t at = 0, brace; (brace = sheet.find('{', at)) != std::string::npos;
             at = sheet.find('}', brace) + 1) {
            const std::string selector = sheet.substr(at, brace - at);
            // The pseudo-classes choose a row by its number, and the two signs choose it by what
            // stands before it. Either would style the first row differently from the others.
            for (const char* positional : {":first", ":last", ":nth-", ":only-", "+", "~"})
                EXPECT_EQ(selector.find(positional), std::string::npos) << selector;
        }
    }
}

TEST_F(CliTest, RatingAndDateBoundsChooseAmongTheIncludedPhotosOfFolders) {
    const fs::path folder = mDir / "dated";
    fs::create_directories(folder);
    struct Photo {
        std::string name, taken, rating;  // empty: none recorded
    };
    // The dates sit on either side of each edge of May, one second apart, so a bound that is off
    // by a second picks another photo. june.jpg has no rating and rejected.jpg has -1, which tells
    // "none" from "below zero".
    const Photo made[] = {
        {"april.jpg", "2024:04:30 23:59:59", "2"}, {"first.jpg", "2024:05:01 00:00:00", "5"},
        {"last.jpg", "2024:05:31 23:59:59", "3"},  {"june.jpg", "2024:06:01 00:00:00", ""},
        {"rejected.jpg", "2024:05:10 12:00:00", "-1"}, {"undated.jpg", "", "4"},
    };
    for (const Photo& photo : made) {
        const std::string path = shellQuoted((folder / photo.name).string());
        ASSERT_EQ(std::system(("convert -size 4x4 xc:gray " + path).c_str()), 0);
        std::string metadata;
        if (!photo.taken.empty()) metadata += " -M'set Exif.Photo.DateTimeOriginal Ascii " + photo.taken + "'";
        if (!photo.rating.empty()) metadata += " -M'set Xmp.xmp.Rating " + photo.rating + "'";
        if (!metadata.empty()) {
            ASSERT_EQ(std::system(("exiv2" + metadata + " " + path).c_str()), 0);
        }
        // Without a recorded date the file's own counts: long before any bound here.
        ASSERT_EQ(std::system(("touch -d 2001-01-01T00:00:00Z " + path).c_str()), 0);
    }
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> names;
    };
    // "--min-rating 0" keeps june.jpg, whose missing rating counts as 0, and drops only the
    // rejected photo. undated.jpg counts as taken in 2001, so it passes --until and fails --since.
    // A bound of one second past midnight loses first.jpg, while an --until of midnight itself
    // keeps it. 01:00 at +02:00 is 23:00 UTC on the evening before, so last.jpg at 23:59:59 is
    // still in.
    const Case cases[] = {
        {{"--min-rating", "3"}, {"first.jpg", "last.jpg", "undated.jpg"}},
        {{"--min-rating", "0"}, {"april.jpg", "first.jpg", "june.jpg", "last.jpg", "undated.jpg"}},
        // A date alone stands for its whole day, at either end.
        {{"--since", "2024-05-01"}, {"first.jpg", "june.jpg", "last.jpg", "rejected.jpg"}},
        {{"--until", "2024-05-31"}, {"april.jpg", "first.jpg", "last.jpg", "rejected.jpg", "undated.jpg"}},
        {{"--since", "2024-05-01", "--until", "2024-05-31", "--min-rating", "2"}, {"first.jpg", "last.jpg"}},
        // A moment counts as given: the bounds include it.
        {{"--since", "2024-05-01T00:00:01"}, {"june.jpg", "last.jpg", "rejected.jpg"}},
        {{"--until", "2024-05-01 00:00", "--since", "2024-04-30T23:59:59"}, {"april.jpg", "first.jpg"}},
        // With an offset, the moment is that one's; without, local time (UTC here).
        {{"--since", "2024-06-01T01:00+02:00"}, {"june.jpg", "last.jpg"}},
    };
    const fs::path file = mDir / "chosen.csv";
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        std::vector<std::string> args = {"export", "--fields", "path", "-o", file.string(), folder.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // Dates without an offset are read in local time, so the zone is fixed; elsewhere the
        // photos at midnight would fall on other days.
        const Outcome result = shell("TZ=UTC " + gleanery(args));
        ASSERT_EQ(result.status, 0) << result.err;
        std::vector<std::string> names;
        for (const std::string& path : column(read("csv", file)["rows"], 0, 0))
            names.push_back(fs::path(path).filename().string());
        EXPECT_EQ(names, c.names);
        // The count in the closing line is that of the chosen photos, not of those read.
        EXPECT_EQ(result.out, "Exported " + std::to_string(names.size()) + " photos to " + file.string() + "\n");
    }
    // All six are read and none passes. The warning names the two bounds that were given and not
    // --until, so the user sees what to loosen.
    const Outcome none = shell("TZ=UTC " + gleanery({"export", "--since", "2025-01-01", "--min-rating", "1", "-o",
                                                      file.string(), folder.string()}));
    EXPECT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(none.err, "gleanery: warning: no photos to export: none of the 6 photos read passes --min-rating and "
                        "--since\n");
}

// The examples of the README's "Using it", run as they are written, in a home of the test's own.
TEST_F(CliTest, TheReadmesExamplesRunAsWrittenOnAFolderWithADanglingLinkAVideoAndAHiddenFolder) {
    const fs::path pictures = mDir / "home" / "Pictures";
    fs::create_directories(pictures / "2024" / "May");
    fs::create_directories(pictures / ".thumbnails");
    // The folders for these names have to be there already, as convert does not make them. The
    // hidden folder repeats a file name from the top one, so the full paths have to be compared.
    for (const std::string name : {"2024/May/harbour.jpg", "2024/lake.png", "garden.jpg", ".thumbnails/garden.jpg"})
        ASSERT_EQ(std::system(("convert -size 6x4 xc:teal " + shellQuoted((pictures / name).string())).c_str()), 0);
    // One photo alone gets a date and a rating, so an example that chooses by them has exactly one
    // right answer.
    ASSERT_EQ(std::system(("exiv2 -M'set Exif.Photo.DateTimeOriginal Ascii 2024:05:12 18:30:00' "
                           "-M'set Xmp.xmp.Rating 4' -M'set Xmp.dc.title Harbour' " +
                           shellQuoted((pictures / "2024/May/harbour.jpg").string()))
                              .c_str()),
              0);
    fs::create_symlink("moved-away.jpg", pictures / "dangling.jpg");
    // A video: ISO media whose brands are no picture's.
    writeFile(pictures / "clip.mp4", std::string("\0\0\0\x18" "ftypisom\0\0\x02\0isomiso2", 24) +
                                         std::string("\0\0\0\x08" "free", 8));

    const char* source = std::getenv("GLEANERY_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    const std::string readme = readFile(fs::path(source) / "README.md").value_or("");
    const std::size_t section = readme.find("\n## Using it\n");
    ASSERT_NE(section, std::string::npos);
    // The section runs to the next heading of the same level. When it is the last one, find gives
    // npos and substr takes the rest of the text.
    const std::string usage = readme.substr(section, readme.find("\n## ", section + 1) - section);
    std::vector<std::string> commands;
    // Gathers the commands from the blocks marked as sh. 6 is the length of the opening mark with
    // its line feed, and 3 that of the closing one, past which the next search starts.
    for (std::size_t block = usage.find("```sh\n"); block != std::string::npos; block = usage.find("```sh\n", block)) {
        block += 6;
        const std::size_t end = usage.find("```", block);
        std::istringstream lines(usage.substr(block, end - block));
        std::string command;
        for (std::string line; std::getline(lines, line);) {
            if (line.empty() || line.front() == '#') continue;
            // A line that ends in a backslash is joined to the next one without the backslash, as
            // the shell would do, and the command is stored when its last line has been read.
            if (line.ends_with("\\")) {
                command += line.substr(0, line.size() - 1);
                continue;
            }
            // Cuts off a remark that follows the command after at least three spaces. Without one,
            // find gives npos and the line is kept whole.
            commands.push_back(command + line.substr(0, line.find("   #")));
            command.clear();
        }
        block = end + 3;
    }
    // Should the README's layout change so that no blocks are found, the loop below would have
    // nothing to run and the test would pass; this stops it.
    ASSERT_GE(commands.size(), 6u) << usage;
    const std::string build = std::getenv("GLEANERY_BUILD_DIR");
    // The settings are exported and not put in front, because an example may be a pipeline or
    // several commands, and an assignment in front would reach the first of them alone.
    const std::string exports = "export HOME=" + shellQuoted((mDir / "home").string()) +
                                " LANGUAGE=en LC_ALL=C.UTF-8 GLEANERY_PLUGIN= TZ=UTC; ";
    for (std::string command : commands) {
        SCOPED_TRACE(command);
        if (command.starts_with("man ") && !TestSupport::haveProgram("man")) continue;
        // The tree's build/ is where this build is.
        for (std::size_t at = command.find("build/"); at != std::string::npos; at = command.find("build/", at))
            if (at == 0 || command[at - 1] == ' ') {
                // Replaces "build/" at the start of a word only, so a longer path that contains it
                // is left alone. The search then goes on behind the inserted path, which may
                // itself contain "build/" and would otherwise be replaced again without end.
                command.replace(at, 6, build + "/");
                at += build.size() + 1;
            } else {
                at += 6;
            }
        const Outcome result = shell(exports + command);
        EXPECT_EQ(result.status, 0) << result.err;
        // A pipeline or a list of commands can end well although a part of it complained, so the
        // messages are searched too.
        EXPECT_EQ(result.err.find("error:"), std::string::npos) << result.err;
    }
    // What the examples wrote: the photos, the dangling link kept as the walk keeps it, no video, no thumbnail.
    const json listed = read("json", mDir / "photos.json");
    std::vector<std::string> paths = column(listed["rows"], 0, 0);
    // Sorted by bytes, a name that starts with a dot comes before one that starts with a digit,
    // and digits come before letters. The list below is written in that order, so it does not
    // depend on the order in which the example exported the photos.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{(pictures / ".thumbnails/garden.jpg").string(),
                                               (pictures / "2024/May/harbour.jpg").string(),
                                               (pictures / "dangling.jpg").string(), (pictures / "garden.jpg").string()}));
    // Of the folder's photos, the one taken in May 2024 and rated 4.
    EXPECT_EQ(read("json", mDir / "may.json")["rows"],
              json::array({{"2024-05-12T18:30:00+00:00", "Harbour", (pictures / "2024/May/harbour.jpg").string()}}));
    const json walked = read("csv", mDir / "photos.csv")["rows"];
    // This export has a row of labels, so the column starts at 1. Here the order is compared as it
    // stands, since it is the walk's own.
    EXPECT_EQ(column(walked, 1), (std::vector<std::string>{(pictures / "2024/May/harbour.jpg").string(),
                                                           (pictures / "2024/lake.png").string(),
                                                           (pictures / "dangling.jpg").string(),
                                                           (pictures / "garden.jpg").string()}));
}

TEST_F(CliTest, EveryUsageErrorIsOneLineInTheHouseStyleWithTheNearestNameAndWhereTheHelpIs) {
    const std::string file = (mDir / "never.csv").string();
    const std::string from = photos().string();
    struct Case {
        std::vector<std::string> args;
        std::string error;  // the first line, after "gleanery: error: "
        std::string help;   // the command whose help the second line points to; "" for the program's
    };
    // A suggestion appears when some name is near: "exprot" is close to "export", while "lsit" is
    // close to nothing and gets none. "--heade=1" is reported without its value, and "-j" under
    // its long name. 0.0004 seconds and 9e-4 seconds are both below a millisecond; rounded down
    // they would become 0, which means no limit. The last --until, 23:00 on the 31st, lies before
    // the start of June the 1st.
    const Case cases[] = {
        {{"exprot", from}, "unknown subcommand \"exprot\" (did you mean \"export\"?)", ""},
        {{"lsit"}, "unknown subcommand \"lsit\"", ""},
        {{}, "a subcommand is required", ""},
        {{"export", "--feilds", "title", from}, "unknown option --feilds (did you mean --fields?)", "export"},
        {{"export", "--heade=1", from}, "unknown option --heade (did you mean --header?)", "export"},
        {{"fields", "--quiet"}, "unknown option --quiet", "fields"},
        {{"formats", "csv"}, "unexpected argument \"csv\"", "formats"},
        {{"help", "fomats"}, "help: unknown subcommand \"fomats\" (did you mean \"formats\"?)", ""},
        {{"export", "-o", "", from}, "--output: an empty path names no file", "export"},
        {{"export", "-o"}, "--output: 1 required PATH missing", "export"},
        {{"export", "-j", "many", from}, "--jobs: value many not in range 1 to 1024", "export"},
        {{"export", "--timeout", "-1", from}, "--timeout: \"-1\" is no number of seconds from 0 to a year", "export"},
        {{"export", "--timeout", "0.0004", from},
         "--timeout: \"0.0004\" is shorter than a millisecond, the shortest timeout (0 means no limit)", "export"},
        {{"export", "--timeout", "9e-4", from},
         "--timeout: \"9e-4\" is shorter than a millisecond, the shortest timeout (0 means no limit)", "export"},
        {{"export", "-0", from}, "--null requires --files-from", "export"},
        {{"export", "-o", file}, "export needs a PATH, --files-from or a library (--digikam, --shotwell, --darktable)", "export"},
        {{"export", "--since", "2024-02-30", from},
         "--since: \"2024-02-30\" is no date (YYYY-MM-DD) or date and time (YYYY-MM-DDThh:mm[:ss][±hh:mm])", "export"},
        {{"export", "--until", "yesterday", from},
         "--until: \"yesterday\" is no date (YYYY-MM-DD) or date and time (YYYY-MM-DDThh:mm[:ss][±hh:mm])", "export"},
        {{"export", "--since", "2024-06-01", "--until", "2024-05-31T23:00", from},
         "--since 2024-06-01 is later than --until 2024-05-31T23:00", "export"},
        {{"export", "--min-rating", "6", from}, "--min-rating: value 6 not in range 0 to 5", "export"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const Outcome result = run(c.args);
        EXPECT_EQ(result.status, 2);
        // The two lines are compared whole. An empty help gives "gleanery --help", and "export"
        // gives "gleanery help export".
        EXPECT_EQ(result.err, "gleanery: error: " + c.error + "\nTry 'gleanery " +
                                  (c.help.empty() ? "--help" : "help " + c.help) + "' for more information.\n");
        EXPECT_EQ(result.out, "");
    }
    // Fields and formats come from the plug-in; their errors name the nearest one too.
    const std::pair<std::vector<std::string>, std::string> named[] = {
        {{"export", "--fields", "path,titel", "-o", file, from}, "unknown field \"titel\" (did you mean \"Title\"?)"},
        {{"export", "--format", "jsno", "-o", file, from}, "unknown format \"jsno\" (did you mean \"json\"?)"},
    };
    for (const auto& [args, said] : named) {
        SCOPED_TRACE(said);
        const Outcome result = run(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_TRUE(result.err.starts_with("gleanery: error: ")) << result.err;
        EXPECT_NE(result.err.find(said), std::string::npos) << result.err;
    }
    // One check after both loops is enough, as none of the cases may create the file.
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(CliTest, HelpCommandPrintsWhatHelpOptionsPrintAndVersionsNameTheProgram) {
    const std::pair<std::vector<std::string>, std::vector<std::string>> same[] = {
        {{"help"}, {"--help"}},
        {{"help", "export"}, {"export", "--help"}},
        {{"help", "fields"}, {"fields", "-h"}},
    };
    // The two spellings are compared with each other and not with a fixed text, so the help may be
    // reworded freely as long as both give the same.
    for (const auto& [asked, option] : same) {
        SCOPED_TRACE(asked.back());
        const Outcome help = run(asked);
        ASSERT_EQ(help.status, 0) << help.err;
        EXPECT_EQ(help.out, run(option).out);
    }
    const Outcome exportHelp = run({"help", "export"});
    // Short and long names are looked for joined by a comma, the form in which the manual page's
    // test takes option names apart.
    for (const std::string said : {"Usage: gleanery export", "--files-from", "-0,--null", "-j,--jobs", "--timeout",
                                   "json", "xargs"}) {
        EXPECT_NE(exportHelp.out.find(said), std::string::npos) << said << "\n" << exportHelp.out;
    }
    // The hidden subcommand the completions use is no subcommand to advertise.
    EXPECT_EQ(run({"--help"}).out.find("__complete"), std::string::npos);
    EXPECT_EQ(run({"--version"}).out, "gleanery 1.0.0\n");
}

TEST_F(CliTest, WritesToAStandardOutputThatFailsAreErrors) {
    // Each of these writes something to standard output in its own way, so each has to notice for
    // itself that the writing failed.
    const std::vector<std::string> commands[] = {
        {"fields"}, {"formats"}, {"--help"}, {"--version"}, {"help", "export"}, {"__complete", "fields"},
        // The file is written, but the closing line is not.
        {"export", "-o", (mDir / "written.csv").string(), photos().string()},
    };
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args.front());
        // Writing to /dev/full fails for lack of space. Output is buffered, so the failure may not
        // show before the flush at the end; a program that did not check that flush would exit
        // with 0.
        const Outcome result = shell(gleanery(args) + " > /dev/full");
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.err.starts_with("gleanery: error: standard output: ")) << result.err;
    }
    // An export to standard output that cannot be written fails naming it, leaving nothing behind.
    const Outcome full = shell(gleanery({"export", "-o", "-", photos().string()}) + " > /dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
}

TEST_F(CliTest, StandardOutputIsDescriptorOneWhateverItIsAndKeepsWhatTheShellWroteAroundIt) {
    const fs::path reference = mDir / "reference.csv";
    ASSERT_EQ(run({"export", "--header", "-o", reference.string(), photos().string()}).status, 0);
    const std::string expected = readFile(reference).value_or("");
    ASSERT_FALSE(expected.empty());
    // -q keeps the closing line off standard error, where the exact text is of no interest here.
    const std::string exporting = gleanery({"export", "--header", "-q", "-o", "-", photos().string()});

    // A socket cannot be opened through /dev/stdout: only the descriptor itself reaches it.
    const Outcome socket = shell(R"(python3 -c '
import socket, subprocess, sys
ours, theirs = socket.socketpair()
child = subprocess.Popen(sys.argv[1], shell=True, stdout=theirs)
theirs.close()
seen = b""
while True:
    chunk = ours.recv(65536)
    if not chunk:
        break
    seen += chunk
sys.stdout.buffer.write(seen)
sys.exit(child.wait())
' )" + shellQuoted(exporting));
    ASSERT_EQ(socket.status, 0) << socket.err;
    EXPECT_EQ(socket.out, expected);

    const fs::path file = mDir / "around";
    // The three commands share one open file and its position. The export has to write from that
    // position on: opened anew by name, the file would be emptied or overwritten from the start,
    // and the "a" would be gone.
    const Outcome around = shell("{ echo a; " + exporting + "; echo b; } > " + shellQuoted(file.string()));
    ASSERT_EQ(around.status, 0) << around.err;
    EXPECT_EQ(readFile(file), "a\n" + expected + "b\n");
}

TEST_F(CliTest, ClosedStandardDescriptorsKeepTheirNumbersAndAClosedOutputTakesNoExport) {
    const fs::path reference = mDir / "reference.csv";
    ASSERT_EQ(run({"export", "-o", reference.string(), photos().string()}).status, 0);
    const fs::path file = mDir / "written.csv";
    struct Case {
        std::vector<std::string> args;
        std::string closing;  // the shell's redirections that close descriptors
        int status;
        std::string err;      // how standard error starts
        bool toFile;          // the export is in file, else on standard output
    };
    // A file opened while a low descriptor is closed gets that descriptor's number. If the
    // export's own file became descriptor 1 or 2, messages meant for the user would be written
    // into it. The second and third cases close two descriptors and still expect the exact bytes;
    // the first has nowhere to write and must say so.
    const Case cases[] = {
        {{"export", "-o", "-", photos().string()}, ">&-", 1,
         "gleanery: error: standard output is closed; -o - has nowhere to write the export\n", false},
        {{"export", "-q", "-o", file.string(), photos().string()}, "<&- >&-", 0, "", true},
        {{"export", "-q", "-o", "-", photos().string()}, "<&- 2>&-", 0, "", false},
        // The file is written, but the closing line has nowhere to go.
        {{"export", "-o", file.string(), photos().string()}, ">&-", 1, "gleanery: error: standard output: ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.closing + " " + c.args[2]);
        // Without this, a case that wrote nothing could pass on the file left by the one before
        // it.
        fs::remove(file);
        const Outcome result = shell(gleanery(c.args) + " " + c.closing);
        EXPECT_EQ(result.status, c.status) << result.err;
        if (c.err.empty()) {
            EXPECT_EQ(result.err, "");
        } else {
            EXPECT_TRUE(result.err.starts_with(c.err)) << result.err;
        }
        // Where the export had nowhere to go there are no bytes to compare. The last case also has
        // status 1 but is compared, as its file is complete.
        if (c.status != 0 && !c.toFile) continue;
        // Both sides have to be of the same optional type, so the captured output is wrapped to
        // match what readFile returns.
        EXPECT_EQ(c.toFile ? readFile(file) : std::optional<std::string>(result.out), readFile(reference));
    }
}

TEST_F(CliTest, AnUnwritableDestinationFailsBeforeAnyPhotoIsRead) {
    // The photo's file tells when anything opens it: the walk only looks at its entry.
    const fs::path watched = mDir / "watched";
    fs::create_directories(watched);
    ASSERT_EQ(std::system(("convert -size 4x4 xc:red " + shellQuoted((watched / "p.jpg").string())).c_str()), 0);
    // Runs the command with a watch on the photo and tells whether it was opened or read
    // meanwhile. The watch is set before the command starts and is new for each call, so events
    // from making the photo or from earlier commands do not count.
    const auto opensDuring = [&](const std::string& command, Outcome* outcome) {
        const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(watcher, 0);
        EXPECT_GE(::inotify_add_watch(watcher, (watched / "p.jpg").c_str(), IN_OPEN | IN_ACCESS), 0);
        *outcome = shell(command);
        char events[4096];
        // The watcher does not block, so with no event waiting read returns -1 at once, which
        // counts as "not opened". The leading colons are needed because the fixture has a read of
        // its own.
        const ssize_t got = ::read(watcher, events, sizeof events);
        ::close(watcher);
        return got > 0;
    };

    writeFile(mDir / "plain", "a file, not a folder\n");
    const std::string readOnly = (mDir / "read-only").string();
    fs::create_directories(readOnly);
    // Reading and entering stay allowed, so the folder is found and only the creation of a file in
    // it is refused.
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    struct Case {
        std::string label;
        std::string command;
        std::string said;
    };
    const std::string missing = (mDir / "missing" / "out.csv").string();
    const std::string notFolder = (mDir / "plain" / "out.csv").string();
    // In the last case HOME is set twice on one line and the second setting counts, so the
    // proposed file lies in a folder that does not exist.
    const Case cases[] = {
        {"missing folder", gleanery({"export", "-o", missing, watched.string()}),
         missing + ": No such file or directory"},
        {"not a folder", gleanery({"export", "-o", notFolder, watched.string()}), notFolder + ": Not a directory"},
        // The plug-in's own proposal is checked as well: a home folder that is not there.
        {"proposed",
         environment() + "HOME=" + shellQuoted((mDir / "gone").string()) + " " + shellQuoted(*sProgram) + " export " +
             shellQuoted(watched.string()),
         (mDir / "gone" / "Gleanery.csv").string() + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Outcome result;
        EXPECT_FALSE(opensDuring(c.command, &result));
        EXPECT_EQ(result.status, 1);
        // The message is compared whole: nothing about the photos may appear before it or after
        // it.
        EXPECT_EQ(result.err, "gleanery: error: " + c.said + "\n");
        EXPECT_EQ(result.out, "");
    }
    // Root writes into a read-only folder all the same; anyone else is told before reading.
    if (::geteuid() != 0) {
        Outcome result;
        EXPECT_FALSE(opensDuring(gleanery({"export", "-o", readOnly + "/out.csv", watched.string()}), &result));
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("Permission denied"), std::string::npos) << result.err;
    }
    // Puts the folder's permissions back, so that it is an ordinary folder again for whatever
    // deals with it later.
    fs::permissions(readOnly, fs::perms::owner_all);

    // The watch does see an export that reads the photo.
    Outcome exported;
    // The counterpart to the checks above: if the watch never reported anything, they would all
    // pass for the wrong reason.
    EXPECT_TRUE(opensDuring(gleanery({"export", "-o", (mDir / "fine.csv").string(), watched.string()}), &exported));
    EXPECT_EQ(exported.status, 0) << exported.err;
}

TEST_F(CliTest, WhatThePhotosTellComesAfterWhatTheSettingsTell) {
    // Photos may be read while the plug-in is set up; what they tell still comes after the settings'
    // warnings, and not at all when the settings end the export.
    const std::string gone = (mDir / "gone.jpg").string();
    // One good photo and one that is gone, so there is a photo warning to be placed after the
    // settings' own.
    writeFile(mDir / "list", photoPaths()[0] + "\n" + gone + "\n");
    const std::string list = (mDir / "list").string();
    const std::string goneWarning = "gleanery: warning: " + gone + ": ";
    struct Case {
        std::string label;
        std::vector<std::string> args;
        int status;
        std::string firstWarning;  // empty: nothing about the photos may be said
    };
    const std::string unknown = (mDir / "photos.xlsx").string();
    // In the first two the settings cause a warning and the export goes on. In the last two an
    // unknown field ends it with 2. The very last types the missing photo on the command line,
    // which alone would give 1, so the 2 shows that the settings are judged first.
    const Case cases[] = {
        {"extension", {"export", "-q", "-o", unknown, "--files-from", list}, 0,
         "gleanery: warning: " + unknown + ": no format has the extension xlsx; writing CSV\n"},
        {"header", {"export", "-q", "--header", "-o", (mDir / "photos.json").string(), "--files-from", list}, 0,
         "gleanery: warning: --header: JSON has no row of labels; the export holds the photos only\n"},
        {"field", {"export", "-q", "--fields", "nosuch", "-o", (mDir / "photos.csv").string(), "--files-from", list}, 2,
         ""},
        {"missing", {"export", "-q", "--fields", "nosuch", "-o", (mDir / "photos.csv").string(), gone}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Outcome result = run(c.args);
        EXPECT_EQ(result.status, c.status) << result.err;
        if (c.firstWarning.empty()) {
            EXPECT_EQ(result.err.find(gone), std::string::npos) << result.err;
        } else {
            // rfind with position 0 can match at the start only, so this says that the settings'
            // warning is the first thing printed. The next search begins behind it, so the photo's
            // warning must come later.
            EXPECT_EQ(result.err.rfind(c.firstWarning, 0), 0u) << result.err;
            EXPECT_NE(result.err.find(goneWarning, c.firstWarning.size()), std::string::npos) << result.err;
        }
    }
}

TEST_F(CliTest, ManyJobsUnderALowDescriptorLimitStillLoadThePluginAndExport) {
    const fs::path reference = mDir / "reference.csv";
    ASSERT_EQ(run({"export", "--all-fields", "-o", reference.string(), photos().string()}).status, 0);
    // Either limit is far below the 1024 workers asked for, so they cannot all have a photo open
    // at the same time, and the program needs descriptors for its plug-in besides.
    for (const int limit : {64, 40}) {
        SCOPED_TRACE(limit);
        const fs::path file = mDir / ("limited" + std::to_string(limit) + ".csv");
        // ulimit acts on the bash that shell() starts and on its children, so the test program
        // keeps its own limit.
        const Outcome result = shell("ulimit -n " + std::to_string(limit) + " && " +
                                     gleanery({"export", "--all-fields", "--jobs", "1024", "-o", file.string(),
                                               photos().string()}));
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(readFile(file), readFile(reference));
    }
}

TEST_F(CliTest, APhotoWhoseReadNeverAnswersIsGivenUpAtTheTimeoutAndTheRestIsExported) {
    const fs::path folder = mDir / "folder";
    fs::create_directories(folder);
    // The first two copies hold the same photo with the same title. The title tells whether a copy
    // was read: the stalled one must show its file name's stem in place of the recorded title.
    fs::copy_file(photos() / "a.jpg", folder / "a.jpg");
    fs::copy_file(photos() / "a.jpg", folder / "stalls-b.jpg");
    fs::copy_file(photos() / "b.png", folder / "c.png");
    const std::string preload = preloading(STALLING_OPEN);
    // With a single worker the stalled photo must not take the whole export with it; with three,
    // the others go on beside it.
    for (const char* jobs : {"1", "3"}) {
        SCOPED_TRACE(jobs);
        const fs::path file = mDir / (std::string("jobs") + jobs + ".csv");
        // The stalled open never returns, so the timeout only bounds the test; it is long enough that
        // the other photos, read under a sanitizer on a busy machine, never reach it.
        const Outcome result = shell(preload + gleanery({"export", "--fields", "path,title", "--timeout", "3",
                                                         "--jobs", jobs, "-o", file.string(), folder.string()}));
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.err.find((folder / "stalls-b.jpg").string()), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("timed out"), std::string::npos) << result.err;
        // The stalled photo keeps its row with what is known without reading it.
        const json rows = read("csv", file)["rows"];
        EXPECT_EQ(column(rows, 0, 0), (std::vector<std::string>{(folder / "a.jpg").string(),
                                                                (folder / "c.png").string(),
                                                                (folder / "stalls-b.jpg").string()}));
        // "c" is a stem for another reason: that photo was read but has no title recorded.
        EXPECT_EQ(column(rows, 1, 0), (std::vector<std::string>{"Hello, \"world\" <&>", "c", "stalls-b"}));
    }
}

TEST_F(CliTest, ADumbTerminalGetsPlainStatusLinesWithoutControlCodes) {
    const std::string file = (mDir / "dumb.csv").string();
    // TERM stands at the front and reaches gleanery through python3 like the other settings.
    const Outcome dumb = shell("TERM=dumb " + environment() + kOnTerminal + shellQuoted(*sProgram) + " export -o " +
                               shellQuoted(file) + " " + shellQuoted(photos().string()));
    ASSERT_EQ(dumb.status, 0) << dumb.err;
    EXPECT_NE(dumb.out.find("Reading photo metadata"), std::string::npos) << dumb.out;
    EXPECT_EQ(dumb.out.find('\x1b'), std::string::npos) << dumb.out;
    // The terminal turns each line feed into CR LF; a carriage return of our own would stand alone.
    for (std::size_t at = dumb.out.find('\r'); at != std::string::npos; at = dumb.out.find('\r', at + 1))
        EXPECT_EQ(dumb.out.compare(at, 2, "\r\n"), 0) << "a bare carriage return at " << at << ": " << dumb.out;

    // The same run on a terminal that can do more has to use the control codes, so the plain lines
    // above come from the terminal's kind and not from a program that does not use them.
    const Outcome drawn = shell("TERM=xterm " + environment() + kOnTerminal + shellQuoted(*sProgram) + " export -o " +
                                shellQuoted(file) + " " + shellQuoted(photos().string()));
    ASSERT_EQ(drawn.status, 0) << drawn.err;
    EXPECT_NE(drawn.out.find("\x1b[K"), std::string::npos) << drawn.out;
}

TEST_F(CliTest, CompletionsOfferThePluginsFieldsAndFormatsAndTheParsersNames) {
    const Outcome fields = run({"__complete", "fields"});
    ASSERT_EQ(fields.status, 0) << fields.err;
    EXPECT_EQ(fields.out,
              "archived\ncomments\ncreated\nformat\nheight\nkeywords\nmodified\npath\nrating\nrotation\ntitle\nwidth\n");
    // Each of them names a field, whatever the language.
    std::string list = fields.out;
    // Turns the lines into the comma-separated form that --fields takes. The last line feed
    // becomes a comma too and is removed, since an empty field name is a usage error.
    std::replace(list.begin(), list.end(), '\n', ',');
    list.pop_back();
    // Run in German, where the labels differ, so it is the short names themselves that are
    // accepted.
    EXPECT_EQ(run({"export", "--fields", list, "-o", (mDir / "all.csv").string(), photos().string()}, "de").status, 0);

    EXPECT_EQ(run({"__complete", "formats"}).out, "csv\njson\ntxt\nhtml\nplist\n");
    EXPECT_EQ(run({"__complete", "commands"}).out, "export\nfields\nformats\nalbums\ntags\nhelp\n");
    // The option names come from the parser, one to a line; the line feed in the search below
    // keeps a name from matching the start of a longer one.
    const std::string options = run({"__complete", "options", "export"}).out;
    for (const std::string name : {"--fields", "--files-from", "-0", "--null", "-j", "--jobs", "--timeout", "-o"})
        EXPECT_NE(options.find(name + "\n"), std::string::npos) << name << "\n" << options;
    EXPECT_EQ(run({"__complete", "options", "nothing"}).status, 2);
}

TEST_F(CliTest, ShellCompletionsAskTheProgramForCommandsOptionsFieldsAndFormats) {
    const fs::path share = fs::path(std::getenv("GLEANERY_BUILD_DIR")) / "share";
    // The scripts find the program as the user typed it: here on PATH, as when installed.
    const std::string path = "PATH=" + shellQuoted(fs::path(*sProgram).parent_path().string()) + ":\"$PATH\" ";
    struct Case {
        std::vector<std::string> words;  // the last one is being typed
        std::vector<std::string> offered;
    };
    // For "path,ti" the offer is the whole word "path,title", because the shell replaces the word
    // and not its last part. An empty last word stands for a cursor after a space.
    const Case cases[] = {
        {{"gleanery", "ex"}, {"export"}},
        {{"gleanery", "help", "fo"}, {"formats"}},
        {{"gleanery", "export", "--fi"}, {"--fields", "--files-from"}},
        {{"gleanery", "export", "--format", "p"}, {"plist"}},
        {{"gleanery", "export", "--fields", "path,ti"}, {"path,title"}},
        {{"gleanery", "export", "-o", "x.csv", "--fields", "c"}, {"comments", "created"}},
        // A date is no file name.
        {{"gleanery", "export", "--since", ""}, {}},
        // The libraries' options, and an option after one whose library path is optional.
        {{"gleanery", "export", "--sh"}, {"--shotwell"}},
        {{"gleanery", "albums", "--d"}, {"--darktable", "--digikam", "--digikam-server"}},
        {{"gleanery", "tags", "--shotwell", "--da"}, {"--darktable"}},
        {{"gleanery", "export", "--shotwell", "--min-r"}, {"--min-rating"}},
        {{"gleanery", "tags", "--digikam-server", ""}, {}},
    };
    for (const Case& c : cases) {
        std::string words;
        for (const std::string& word : c.words) words += " " + shellQuoted(word);
        SCOPED_TRACE(words);
        // Shells order what they offer each their own way.
        const auto sorted = [](const std::string& lines) {
            std::vector<std::string> names;
            std::istringstream in(lines);
            // printf prints an empty line for bash's empty reply.
            for (std::string name; std::getline(in, name);)
                if (!name.empty()) names.push_back(name);
            std::sort(names.begin(), names.end());
            return names;
        };
        std::vector<std::string> expected = c.offered;
        std::sort(expected.begin(), expected.end());

        // Does what bash does on a Tab: fills COMP_WORDS with the words and COMP_CWORD with the
        // index of the one being typed, calls the function and prints its reply. The index counts
        // from 0, so for "gleanery ex" it is 1.
        const Outcome bash = shell(path + "bash -c " +
                                   shellQuoted("source " + shellQuoted((share / "bash-completion/completions/gleanery").string()) +
                                               "; COMP_WORDS=(" + words + "); COMP_CWORD=" +
                                               std::to_string(c.words.size() - 1) +
                                               "; _gleanery; printf '%s\\n' \"${COMPREPLY[@]}\""));
        EXPECT_EQ(bash.status, 0) << bash.err;
        EXPECT_EQ(sorted(bash.out), expected) << bash.err;

        if (TestSupport::haveProgram("fish")) {
            std::string line;
            // The words are joined with single spaces and not quoted, which suits the plain words
            // used here. An empty last word leaves a space at the end, which tells fish that a new
            // word has begun.
            for (const std::string& word : c.words) line += (line.empty() ? "" : " ") + word;
            // fish prints a description behind a tab after each offer; cut keeps the offer itself.
            const Outcome fish =
                shell(path + "fish --no-config -c " +
                      shellQuoted("source " + shellQuoted((share / "fish/vendor_completions.d/gleanery.fish").string()) +
                                  "; complete -C " + shellQuoted(line)) +
                      " | cut -f 1");
            EXPECT_EQ(fish.err, "");
            EXPECT_EQ(sorted(fish.out), expected);
        }
        if (TestSupport::haveProgram("zsh")) {
            // zsh offers what compadd is given and filters it by the prefix itself; these stand-ins
            // print what would be offered, filtered as zsh would.
            const std::string stubs =
                "compadd() { while [[ $1 != -- ]]; do shift; done; shift; local w; for w in \"$@\"; do "
                "[[ $w == ${PREFIX}* ]] && print -r -- \"$IPREFIX$w\"; done; }; "
                "compset() { if [[ $PREFIX == *,* ]]; then IPREFIX=${PREFIX%,*},; PREFIX=${PREFIX##*,}; fi; }; "
                "_files() { print FILES; }; ";
            const Outcome zsh = shell(path + "zsh -f -c " +
                                      shellQuoted(stubs + "words=(" + words + "); CURRENT=" +
                                                  std::to_string(c.words.size()) + "; PREFIX=" +
                                                  shellQuoted(c.words.back()) + "; IPREFIX=; source " +
                                                  shellQuoted((share / "zsh/vendor-completions/_gleanery").string())));
            EXPECT_EQ(zsh.err, "");
            EXPECT_EQ(sorted(zsh.out), expected);
        }
    }
    // Comes after the loop, so bash has been checked in full, and whichever of the other two is
    // installed as well.
    if (!TestSupport::haveProgram("fish") || !TestSupport::haveProgram("zsh"))
        GTEST_SKIP() << "fish or zsh is not installed: only the bash completion was run";
}

// A photo's keywords "one" and "two, three" keep their boundaries with a separator the user picks; the
// readers of each format find them in one field of the photo's row.
TEST_F(CliTest, TheKeywordSeparatorJoinsAPhotosKeywordsInEveryFormatAndATabMayBeTypedAsBackslashT) {
    struct Case {
        std::vector<std::string> option;
        std::string joined;
    };
    // The first case shows the default, a single space. Read through the C++ escapes, the fourth
    // and fifth are a real tab and a typed backslash with a t, and both give a tab; with two typed
    // backslashes the result is one backslash and a "t". The last holds a quote and a comma, which
    // CSV has to quote if the field is to come back whole.
    const Case cases[] = {
        {{}, "one two, three"},
        {{"--keyword-separator", "; "}, "one; two, three"},
        {{"--keyword-separator=|"}, "one|two, three"},
        {{"--keyword-separator", "\t"}, "one\ttwo, three"},
        {{"--keyword-separator", "\\t"}, "one\ttwo, three"},
        {{"--keyword-separator", "\\\\t"}, "one\\ttwo, three"},
        // Delimited text quotes the field that holds its delimiter or its quote.
        {{"--keyword-separator", "\", "}, "one\", two, three"},
    };
    for (const Case& c : cases) {
        for (const std::string format : {"csv", "txt", "html", "plist", "json"}) {
            SCOPED_TRACE(format + " joined as " + c.joined);
            const fs::path file = mDir / ("out." + format);
            std::vector<std::string> args = {"export", "-q", "--fields", "title,keywords", "-o", file.string()};
            args.insert(args.end(), c.option.begin(), c.option.end());
            // The photos go last, so the case that uses two words and the one that uses "=" both
            // stand before them.
            args.push_back(photos().string());
            const Outcome export_ = run(args);
            ASSERT_EQ(export_.status, 0) << export_.err;
            const json rows = read(format, file)["rows"];
            ASSERT_EQ(rows.size(), 4u) << rows.dump();
            // Two cells in each row show that a separator equal to the format's own delimiter,
            // such as the tab in the text format, did not split the field.
            for (const json& row : rows) EXPECT_EQ(row.size(), 2u) << row.dump();
            // Only a.jpg has keywords; a photo without them gives an empty field and no separator.
            EXPECT_EQ(column(rows, 1, 0), (std::vector<std::string>{c.joined, "", "", ""}));
            EXPECT_EQ(column(rows, 0, 0), (std::vector<std::string>{"Hello, \"world\" <&>", "b", "Café", "tab\there"}));
        }
    }
}

TEST_F(CliTest, AKeywordSeparatorThatWouldRunKeywordsTogetherOrEndTheRowIsAUsageError) {
    const std::string file = (mDir / "never.csv").string();
    // Each separator is refused for what it would do to the keywords or to the file. No --format
    // is given and the file is CSV, yet a character that XML cannot carry is refused all the same.
    const std::pair<std::string, std::string> cases[] = {
        {"", "an empty separator runs the keywords together"},
        {"\n", "the separator holds a line break, which would end the row"},
        {"; \r\n", "the separator holds a line break, which would end the row"},
        {"\x1F", "the separator holds U+001F, which XML 1.0 cannot carry"},
        {"\xC3", "the separator holds the byte 0xC3, which is not valid UTF-8"},
    };
    for (const auto& [separator, said] : cases) {
        SCOPED_TRACE(said);
        const Outcome result = run({"export", "--keyword-separator", separator, "-o", file, photos().string()});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err, "gleanery: error: --keyword-separator: " + said +
                                  "\nTry 'gleanery help export' for more information.\n");
        EXPECT_FALSE(fs::exists(file));
    }
    // The option comes last so that no word follows it that could be taken as its value.
    const Outcome missing = run({"export", "-o", file, photos().string(), "--keyword-separator"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("--keyword-separator: 1 required SEP missing"), std::string::npos) << missing.err;
}

// Each separator the completions offer, typed as the shell inserts it, is the separator it names.
TEST_F(CliTest, CompletionsOfferTheKeywordSeparatorsQuotedSoThatTheShellPassesThemAsTheyAre) {
    // One separator to a line, with its trailing space kept. The tab is offered as a backslash and
    // a "t", which can be seen and typed.
    EXPECT_EQ(run({"__complete", "separators"}).out, " \n; \n, \n\\t\n");
    const fs::path share = fs::path(std::getenv("GLEANERY_BUILD_DIR")) / "share";
    const std::string path = "PATH=" + shellQuoted(fs::path(*sProgram).parent_path().string()) + ":\"$PATH\" ";
    const Outcome bash = shell(path + "bash -c " +
                               shellQuoted("source " + shellQuoted((share / "bash-completion/completions/gleanery").string()) +
                                           "; COMP_WORDS=(gleanery export --keyword-separator ''); COMP_CWORD=3"
                                           "; _gleanery; printf '%s\\n' \"${COMPREPLY[@]}\""));
    ASSERT_EQ(bash.status, 0) << bash.err;
    // What bash inserts is not quoted again by the shell, so the offers carry backslashes: "; "
    // becomes a backslash before the semicolon and another before the space.
    EXPECT_EQ(bash.out, "\\ \n\\;\\ \n\\,\\ \n\\\\t\n");
    // In the order of the offers, as the loop pairs the two by position.
    const std::string joined[] = {"one two, three", "one; two, three", "one, two, three", "one\ttwo, three"};
    std::istringstream offered(bash.out);
    std::size_t i = 0;
    for (std::string word; std::getline(offered, word); ++i) {
        SCOPED_TRACE(word);
        // Keeps an offer too many from reading past the end of the array; the check after the loop
        // catches one too few.
        ASSERT_LT(i, std::size(joined));
        const fs::path file = mDir / "typed.json";
        // The offer goes into the command without quotes, as if typed. bash takes off the
        // backslashes, so "; " arrives as two characters, and the last offer arrives as a
        // backslash and a "t", which the program turns into a tab.
        const Outcome typed = shell(gleanery({"export", "-q", "--fields", "keywords", "-o", file.string()}) +
                                    " --keyword-separator " + word + " " + shellQuoted((photos() / "a.jpg").string()));
        ASSERT_EQ(typed.status, 0) << typed.err;
        EXPECT_EQ(read("json", file)["rows"], json::array({{joined[i]}}));
    }
    EXPECT_EQ(i, std::size(joined));
    // zsh and fish quote what they insert themselves: they are given the separators as typed.
    if (TestSupport::haveProgram("fish")) {
        const Outcome fish = shell(path + "fish --no-config -c " +
                                   shellQuoted("source " + shellQuoted((share / "fish/vendor_completions.d/gleanery.fish").string()) +
                                               "; complete -C 'gleanery export --keyword-separator '"));
        EXPECT_EQ(fish.err, "");
        EXPECT_EQ(fish.out, " \n, \n; \n\\t\n");
    }
    if (TestSupport::haveProgram("zsh")) {
        const Outcome zsh = shell(path + "zsh -f -c " +
                                  shellQuoted("compadd() { shift; print -rl -- \"$@\"; }; "
                                              "words=(gleanery export --keyword-separator ''); CURRENT=4; source " +
                                              shellQuoted((share / "zsh/vendor-completions/_gleanery").string())));
        EXPECT_EQ(zsh.err, "");
        EXPECT_EQ(zsh.out, " \n; \n, \n\\t\n");
    }
}

TEST_F(CliTest, ManualPagesRenderAndDescribeEveryOption) {
    const fs::path manuals = fs::path(std::getenv("GLEANERY_BUILD_DIR")) / "share/man/man1";
    // An ordinary skip and not a failure, since the pages cannot be rendered without the tool.
    if (!TestSupport::haveProgram("man")) GTEST_SKIP() << "man is not installed (tools/setup installs man-db)";
    struct Page {
        std::string name;
        std::vector<std::string> helpCommand;  // whose options the page must describe
    };
    const fs::path gui = fs::path(*sProgram).parent_path() / "gleanery-gui";
    std::vector<Page> pages = {{"gleanery", {"export", "--help"}}};
    // The second page is looked at where it exists, so a build without that program can pass.
    if (fs::exists(manuals / "gleanery-gui.1")) pages.push_back({"gleanery-gui", {}});
    for (const Page& page : pages) {
        SCOPED_TRACE(page.name);
        // A width of 200 keeps long option names from being broken at the end of a line, where the
        // search would miss them. --warnings makes man report faults in the page's source on
        // standard error, which therefore has to be empty.
        const Outcome rendered = shell("MANWIDTH=200 man --warnings -l " + shellQuoted((manuals / (page.name + ".1")).string()));
        ASSERT_EQ(rendered.status, 0) << rendered.err;
        EXPECT_EQ(rendered.err, "");
        EXPECT_NE(rendered.out.find("NAME"), std::string::npos) << rendered.out;
        EXPECT_NE(rendered.out.find(page.name + " - "), std::string::npos) << rendered.out;
        // Every option the program's help lists, in the page too.
        const std::string help = page.name == "gleanery" ? run(page.helpCommand).out
                                 : fs::exists(gui) ? shell(shellQuoted(gui.string()) + " --help").out
                                                   : std::string();
        // An empty help, for a program that is not there, leaves nothing to look for and the count
        // at 0.
        std::istringstream lines(help);
        std::size_t options = 0;
        for (std::string line; std::getline(lines, line);) {
            if (!line.starts_with("  -")) continue;
            // Takes the names at the start of an option's line and splits them at the commas: "
            // -j,--jobs N" gives "-j,--jobs" and then "-j" and "--jobs", each of which the page
            // must contain.
            std::istringstream names(line.substr(2, line.find(' ', 2) - 2));
            for (std::string name; std::getline(names, name, ',');) {
                ++options;
                EXPECT_NE(rendered.out.find(name), std::string::npos) << name << " is not in the page";
            }
        }
        if (!help.empty()) {
            // If the help's layout changed, the loop might recognise no options and check nothing;
            // a least number guards against that.
            EXPECT_GT(options, 3u) << help;
        }
    }
    EXPECT_NE(shell("MANWIDTH=200 man -l " + shellQuoted((manuals / "gleanery.1").string())).out.find("xargs"),
              std::string::npos);
}

TEST_F(CliTest, BothProgramsTellTheirVersionAndNameThemselvesInTheUsageLineNotByTheirPath) {
    const fs::path gui = fs::path(*sProgram).parent_path() / "gleanery-gui";
    // The second program is tested where it has been built, and the skip at the end says so where
    // it has not.
    std::vector<std::string> programs = {"gleanery"};
    if (fs::exists(gui)) programs.push_back("gleanery-gui");
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        // Run by its full path, so a program that simply printed the name it was started with
        // would fail the check of the usage line.
        const std::string path = shellQuoted((fs::path(*sProgram).parent_path() / program).string());
        const Outcome version = shell(environment() + path + " --version");
        EXPECT_EQ(version.status, 0) << version.err;
        EXPECT_EQ(version.out, program + " 1.0.0\n");
        const Outcome help = shell(environment() + path + " --help");
        EXPECT_EQ(help.status, 0) << help.err;
        // The name must follow "Usage: " directly and be followed by a space and a bracket, which
        // leaves no room for a folder in front of it.
        EXPECT_NE(help.out.find("Usage: " + program + " ["), std::string::npos) << help.out;
    }
    // Comes after the loop, so the command-line program has been checked by the time the test is
    // marked as skipped.
    if (programs.size() == 1) GTEST_SKIP() << "gleanery-gui is not built (no Qt 6)";
}

}  // namespace
