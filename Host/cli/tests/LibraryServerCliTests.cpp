// gleanery on a digiKam library on a private MariaDB server (one for the whole program): the export
// and the listings with the password from a file or the environment, and a refused password.
#include <gtest/gtest.h>

#include "LibraryCliSupport.h"
#include "LibraryWriter.h"
#include "TestServer.h"
#include "TestSupport/Command.h"
#include "TestSupport/Files.h"
#include "TestSupport/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using LibraryCli::Outcome;
using TestSupport::shellQuoted;

// The apostrophe, the spaces, the $ and the non-ASCII letter would be split or changed by a shell
// if left unquoted, so a slip in quoting shows up as a refused login.
constexpr const char* kPassword = "pa'ss wörd $HOME";

class LibraryServerCliTest : public ::testing::Test {
protected:
    // Runs once before the tests. When programs are missing it sets sUnavailable and returns with
    // sServer and sRoot still null, which is the state SetUp turns into a skip.
    static void SetUpTestSuite() {
        if (auto missing = DigikamTest::TestServer::missingPrograms()) {
            sUnavailable = new std::string("no MariaDB server here: " + *missing);
            return;
        }
        sRoot = new TestSupport::TemporaryDirectory();
        fs::create_directories(*sRoot / "Pictures");
        // The programs are there, so the server must come up: a failure to start fails the program.
        sServer = new DigikamTest::TestServer();
        sServer->addReader("reader", kPassword);
        // A local of this function, so the builder is gone before the first test runs gleanery
        // against the database.
        DigikamTest::LibraryBuilder library(DigikamTest::serverWriter(sServer->socket(), "photos"),
                                            DigikamTest::Dialect::Mariadb);
        LibraryCli::fillLibrary(library, *sRoot / "Pictures");
    }
    // Also runs after a skipped suite, where deleting the null pointers does nothing.
    static void TearDownTestSuite() {
        delete sServer;
        delete sRoot;
        delete sUnavailable;
        sServer = nullptr;
        sRoot = nullptr;
        sUnavailable = nullptr;
    }
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so no test reaches descriptor() while
        // sServer is null.
        if (sUnavailable != nullptr) GTEST_SKIP() << *sUnavailable;
        ASSERT_NE(sServer, nullptr);
        // The folder carries the running test's name, so files such as "password" from two tests
        // never meet below the shared root.
        mDir = *sRoot / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(mDir / "home");
        // The file ends in a newline that is not part of the password; the export from it can log
        // in only if that line end is dropped.
        TestSupport::writeFile(mDir / "password", std::string(kPassword) + "\n");
    }

    // Names the user, the database and the socket but no password, so the text can be looked for
    // whole in error messages. It reads sServer, which must be set.
    static std::string descriptor(const std::string& user = "reader") {
        return "mysql://" + user + "@localhost/photos?socket=" + sServer->socket();
    }
    // The prefix is shell text such as NAME=value, so a caller quotes any value with special
    // characters itself.
    Outcome run(const std::vector<std::string>& args, const std::string& prefix = "") const {
        return LibraryCli::shell(mDir, LibraryCli::gleanery(args, mDir / "home", prefix));
    }

    static std::string* sUnavailable;
    static DigikamTest::TestServer* sServer;
    static TestSupport::TemporaryDirectory* sRoot;
    fs::path mDir;
};

std::string* LibraryServerCliTest::sUnavailable = nullptr;
DigikamTest::TestServer* LibraryServerCliTest::sServer = nullptr;
TestSupport::TemporaryDirectory* LibraryServerCliTest::sRoot = nullptr;

TEST_F(LibraryServerCliTest, ExportsTheSelectionWithThePasswordFromAFile) {
    const fs::path file = mDir / "server.csv";
    // The environment holds a wrong one: the file goes first.
    const Outcome result = run({"export", "--digikam-server", descriptor(), "--password-file",
                                (mDir / "password").string(), "--fields", "path,title,rating", "--album", "2024",
                                "--header", "-o", file.string()},
                               "GLEANERY_DIGIKAM_PASSWORD=wrong");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Exported 3 photos to " + file.string() + "\n");

    const nlohmann::json rows = LibraryCli::read(mDir, "csv", file)["rows"];
    // The heading row and the three photos.
    ASSERT_EQ(rows.size(), 4u) << rows.dump();
    EXPECT_EQ(rows[0], nlohmann::json({"Path", "Title", "Rating"}));
    std::vector<std::string> paths, titles, ratings;
    for (const auto& photo : LibraryCli::expectedPhotos()) {
        // The prefix keeps both "/2024" and "/2024/Holiday", one photo and two, because --album
        // 2024 takes in the albums below it.
        if (!photo.album.starts_with("/2024")) continue;
        paths.push_back((*sRoot / "Pictures").string() + photo.album + "/" + photo.name);
        titles.push_back(photo.title);
        ratings.push_back(std::to_string(photo.rating));
    }
    // The expected lists have no heading, so column is called with its default start here, past
    // the heading checked above.
    EXPECT_EQ(LibraryCli::column(rows, 0), paths);
    EXPECT_EQ(LibraryCli::column(rows, 1), titles);
    EXPECT_EQ(LibraryCli::column(rows, 2), ratings);
}

TEST_F(LibraryServerCliTest, ListsWithThePasswordFromTheEnvironment) {
    // Unlike the password file, the assignment passes through the shell, hence shellQuoted.
    const std::string password = "GLEANERY_DIGIKAM_PASSWORD=" + shellQuoted(kPassword);
    const Outcome albums = run({"albums", "--digikam-server", descriptor()}, password);
    ASSERT_EQ(albums.status, 0) << albums.err;
    // An album counts its own photos alone: Pictures/2024 shows 1 although Holiday below it holds
    // 2.
    EXPECT_EQ(albums.out, "1  Pictures\n1  Pictures/2023\n1  Pictures/2024\n2  Pictures/2024/Holiday\n");
    const Outcome tags = run({"tags", "--digikam-server", descriptor()}, password);
    ASSERT_EQ(tags.status, 0) << tags.err;
    EXPECT_EQ(tags.out, "1  People\n1  People/Anna\n1  Places\n2  Places/Paris\n");
}

TEST_F(LibraryServerCliTest, ARefusedPasswordExitsOneWithTheServersReasonAndNeverShowsIt) {
    // "sesame" occurs in the wrong password and in no other argument, so finding it in the error
    // output means the password leaked.
    TestSupport::writeFile(mDir / "wrong", "not the sesame\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string prefix;
    };
    const fs::path file = mDir / "never.csv";
    // The last case sets the variable to nothing, so a password in the environment of the test run
    // cannot slip in.
    const Case cases[] = {
        {"file", {"export", "--digikam-server", descriptor(), "--password-file", (mDir / "wrong").string(), "-o",
                  file.string()}, ""},
        {"environment", {"albums", "--digikam-server", descriptor()}, "GLEANERY_DIGIKAM_PASSWORD='not the sesame'"},
        {"none", {"tags", "--digikam-server", descriptor()}, "GLEANERY_DIGIKAM_PASSWORD= "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome result = run(c.args, c.prefix);
        EXPECT_EQ(result.status, 1) << result.err;
        // The message must name the server by its descriptor, which shows the user but holds no
        // password.
        EXPECT_NE(result.err.find("gleanery: error: " + descriptor()), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("sesame"), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
        // Only the export case names this file; the check shows that it fails before creating its
        // output.
        EXPECT_FALSE(fs::exists(file));
    }
}

}  // namespace
