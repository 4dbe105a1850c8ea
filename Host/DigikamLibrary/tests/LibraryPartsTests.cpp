// The pieces beneath the source: server descriptors and passwords, stored values, collection folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <ctime>

#include "AlbumRootPaths.h"
#include "DigikamLibrary/LibraryLocation.h"
#include "ImageSource/ImageFormats.h"
#include "ImageSource/PhotoLibrary.h"
#include "LibraryTables.h"
#include "StoredValues.h"
#include "TestSupport/Environment.h"
#include "TestSupport/Files.h"
#include "TestSupport/TemporaryDirectory.h"

namespace {

using namespace DigikamLibrary;

TEST(ServerDescriptor, ParsesUserHostPortDatabaseAndSocket) {
    struct Case {
        const char* descriptor;
        std::string user, host;
        std::uint16_t port;
        std::string database, socket;
    };
    const Case cases[] = {
        {"mysql://anna@db.example.org:3307/digikam", "anna", "db.example.org", 3307, "digikam", ""},
        {"mysql://anna@db.example.org/photos", "anna", "db.example.org", 0, "photos", ""},
        {"mariadb://anna@localhost/digikam?socket=/run/mysqld/mysqld.sock", "anna", "localhost", 0, "digikam",
         "/run/mysqld/mysqld.sock"},
        {"mysql://j%C3%BCrgen%40home@10.0.0.2/f%C3%B6tos", "jürgen@home", "10.0.0.2", 0, "fötos", ""},
        {"mysql://anna@/digikam?socket=%2Ftmp%2Fmy%20server.sock", "anna", "localhost", 0, "digikam", "/tmp/my server.sock"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.descriptor);
        auto parsed = parseServerDescriptor(test.descriptor);
        ASSERT_TRUE(parsed) << parsed.error().message;
        EXPECT_EQ(parsed->user, test.user);
        EXPECT_EQ(parsed->host, test.host);
        EXPECT_EQ(parsed->port, test.port);
        EXPECT_EQ(parsed->database, test.database);
        EXPECT_EQ(parsed->socket, test.socket);
        EXPECT_TRUE(parsed->password.empty());
    }
}

TEST(ServerDescriptor, RefusesBrokenOnesAndNeverRepeatsAPassword) {
    struct Case {
        const char* descriptor;
        std::string says;
    };
    const Case cases[] = {
        {"postgres://anna@host/db", "not a mysql:// descriptor"},
        {"mysql://host/db", "no user"},
        {"mysql://anna@host", "no database"},
        {"mysql://anna@host/", "no database"},
        {"mysql://anna@host:99999/db", "port"},
        {"mysql://anna@host:/db", "port"},
        {"mysql://anna@host/db?ssl=1", "unknown option \"ssl\""},
        {"mysql://an%zna@host/db", "%-escape"},
        {"mysql://anna:s3cret-pw@host/db", "password does not belong"},
        {"mysql://anna@host/digikam%00evil", "the database holds a NUL byte"},
        {"mysql://an%00na@host/db", "the user holds a NUL byte"},
        {"mysql://anna@ho%00st/db", "the host holds a NUL byte"},
        {"mysql://anna@localhost/db?socket=/run/a%00b.sock", "the socket path holds a NUL byte"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.descriptor);
        auto parsed = parseServerDescriptor(test.descriptor);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error().kind, LibraryError::Kind::BadDescriptor);
        EXPECT_NE(parsed.error().message.find(test.says), std::string::npos) << parsed.error().message;
        EXPECT_EQ(parsed.error().message.find("s3cret"), std::string::npos) << parsed.error().message;
    }
}

TEST(ServerDescriptor, ArgumentsPickTheKindOfLibraryAndDescriptionsLeaveThePasswordOut) {
    auto file = locationFromArgument("/home/anna/Pictures/digikam4.db");
    ASSERT_TRUE(file);
    EXPECT_EQ(std::get<SqliteLocation>(file.value()).path, "/home/anna/Pictures/digikam4.db");

    auto server = locationFromArgument("mysql://anna@db:3307/digikam");
    ASSERT_TRUE(server);
    std::get<ServerLocation>(server.value()).password = "s3cret";
    EXPECT_EQ(describe(server.value()), "mysql://anna@db:3307/digikam");
    EXPECT_FALSE(locationFromArgument("mysql://anna:s3cret@db/digikam"));
}

TEST(ServerPassword, ComesFromTheFirstLineOfAFileOrTheEnvironment) {
    TestSupport::TemporaryDirectory dir;
    TestSupport::writeFile(dir / "password", "pä ss\r\nsecond line\n");
    auto fromFile = readPasswordFile(dir / "password");
    ASSERT_TRUE(fromFile);
    EXPECT_EQ(fromFile.value(), "pä ss");
    auto missing = readPasswordFile(dir / "none");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().message.find((dir / "none").string()), std::string::npos);

    {
        TestSupport::ScopedEnvironment set(kPasswordVariable, std::string("from-env"));
        EXPECT_EQ(passwordFromEnvironment(), "from-env");
    }
    TestSupport::ScopedEnvironment unset(kPasswordVariable, std::nullopt);
    EXPECT_FALSE(passwordFromEnvironment());
}

TEST(ServerPassword, OnlyASmallRegularFileGivesOneAndANulIsRefused) {
    TestSupport::TemporaryDirectory dir;
    std::filesystem::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    TestSupport::writeFile(dir / "largest", "secret\n" + std::string(4096 - 7, 'x'));
    TestSupport::writeFile(dir / "larger", "secret\n" + std::string(4096 - 6, 'x'));
    TestSupport::writeFile(dir / "nul", std::string("sec\0ret\n", 8));
    TestSupport::writeFile(dir / "nul later", std::string("secret\nmore\0\n", 13));
    struct Case {
        std::filesystem::path file;
        std::optional<std::string> password;
        std::string says;  // when refused
    };
    const Case cases[] = {
        {dir / "largest", "secret", ""},
        {dir / "nul later", "secret", ""},
        {dir / "folder", std::nullopt, "a folder, not a password file"},
        // Neither waits for a writer nor reads without end.
        {dir / "fifo", std::nullopt, "not a regular file"},
        {"/dev/zero", std::nullopt, "not a regular file"},
        {dir / "larger", std::nullopt, "larger than 4096 bytes"},
        {dir / "nul", std::nullopt, "holds a NUL byte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        auto read = readPasswordFile(c.file);
        ASSERT_EQ(static_cast<bool>(read), c.password.has_value()) << (read ? read.value() : read.error().message);
        if (read) {
            EXPECT_EQ(read.value(), *c.password);
            continue;
        }
        EXPECT_EQ(read.error().kind, LibraryError::Kind::CannotOpen);
        EXPECT_EQ(read.error().message.rfind(c.file.string() + ": ", 0), 0u) << read.error().message;
        EXPECT_NE(read.error().message.find(c.says), std::string::npos) << read.error().message;
        EXPECT_EQ(read.error().message.find("sec", c.file.string().size()), std::string::npos) << read.error().message;
    }
}

TEST(ServerPassword, AFileGoesBeforeTheEnvironmentWhichGoesBeforeNone) {
    TestSupport::TemporaryDirectory dir;
    TestSupport::writeFile(dir / "password", "from-file\n");
    struct Case {
        const char* name;
        std::optional<std::string> environment;
        std::optional<std::filesystem::path> file;
        std::string password;
    };
    const Case cases[] = {
        {"file over environment", "from-env", dir / "password", "from-file"},
        {"environment", "from-env", std::nullopt, "from-env"},
        {"set but empty", "", std::nullopt, ""},
        {"neither", std::nullopt, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::ScopedEnvironment set(kPasswordVariable, c.environment);
        ServerLocation server;
        server.user = "anna";
        server.password = "left over";
        auto given = withPassword(server, c.file);
        ASSERT_TRUE(given);
        EXPECT_EQ(given.value().password, c.password);
        EXPECT_EQ(given.value().user, "anna");
    }
    TestSupport::ScopedEnvironment set(kPasswordVariable, std::string("from-env"));
    auto missing = withPassword(ServerLocation{}, dir / "none");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, LibraryError::Kind::CannotOpen);
    EXPECT_NE(missing.error().message.find((dir / "none").string()), std::string::npos);
}

TEST(StoredDate, ReadsDigikamsAndTheServersFormsInLocalTimeUnlessZoned) {
    TestSupport::ScopedEnvironment zone("TZ", std::string("America/New_York"));
    auto utc = [](int y, int mo, int d, int h, int mi, int s, int micro = 0) {
        std::tm civil{};
        civil.tm_year = y - 1900;
        civil.tm_mon = mo - 1;
        civil.tm_mday = d;
        civil.tm_hour = h;
        civil.tm_min = mi;
        civil.tm_sec = s;
        return Foundation::Date(std::chrono::seconds(::timegm(&civil)) + std::chrono::microseconds(micro));
    };
    struct Case {
        const char* text;
        std::optional<Foundation::Date> instant;
        std::optional<int> recorded = std::nullopt;  // the offset the text gives
    };
    const Case cases[] = {
        {"2024-07-14T10:20:30", utc(2024, 7, 14, 14, 20, 30)},       // summer time, UTC-4
        {"2024-01-14T10:20:30", utc(2024, 1, 14, 15, 20, 30)},       // winter, UTC-5
        {"2024-01-14 10:20:30", utc(2024, 1, 14, 15, 20, 30)},       // the server's DATETIME
        {"2024-01-14T10:20:30.250", utc(2024, 1, 14, 15, 20, 30, 250000)},
        {"2024-01-14T10:20", utc(2024, 1, 14, 15, 20, 0)},
        {"2024-01-14T10:20:30Z", utc(2024, 1, 14, 10, 20, 30), 0},
        {"2024-01-14T10:20:30+02:00", utc(2024, 1, 14, 8, 20, 30), 120},
        {"2024-01-14T10:20:30-0130", utc(2024, 1, 14, 11, 50, 30), -90},
        {"0000-00-00 00:00:00", std::nullopt},
        {"2024-13-01T00:00:00", std::nullopt},
        {"2024-02-31 10:00:00", std::nullopt},
        {"2024-04-31T10:00:00Z", std::nullopt},
        {"2024-01-14T10:20:30+25:00", std::nullopt},
        {"2024-01-14", std::nullopt},
        {"14.01.2024 10:20", std::nullopt},
        {"2024-01-14T10:20:30 junk", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        const auto date = parseStoredDate(test.text);
        EXPECT_EQ(date ? std::optional(date->instant) : std::nullopt, test.instant);
        EXPECT_EQ(date ? date->offsetMinutes : std::nullopt, test.recorded);
    }
}

TEST(StoredFormat, NamesTheUsualExtensionAndEveryCodeNamesItBack) {
    struct Case {
        const char* entry;
        const char* fileName;
        std::optional<std::string> extension;
    };
    const Case cases[] = {
        {"JPG", "a.jpeg", "jpg"},       {"PNG", "a.png", "png"},        {"TIFF", "a.tif", "tiff"},
        {"RAW-CR2", "a.CR2", "cr2"},    {"RAW-NEF", "a.nef", "nef"},    {"JP2", "a.jp2", "jp2"},
        {"PGF", "a.pgf", "pgf"},        {"HEIF", "a.HEIC", "heic"},     {"HEIF", "a.heif", "heif"},
        {"WEBP", "a.webp", "webp"},     {"XCF", "a.xcf", "xcf"},        {"", "a.Jpeg", "jpg"},
        {"RAW-X3F", "a.x3f", "x3f"},    {"", "no-extension", std::nullopt},
        {"SOMETHINGLONG", "a.b", std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.entry) + " " + test.fileName);
        EXPECT_EQ(ImageSource::extensionForFormat(formatForEntry(test.entry, test.fileName)), test.extension);
    }
    EXPECT_EQ(formatForEntry("JPG", "a.jpg"), 0x4A504547u) << "the photo folder source's code for JPEG";
}

TEST(AlbumOrder, ComparesPathsComponentByComponent) {
    const std::vector<std::string> ordered = {"/", "/2024", "/2024/Holiday", "/2024/Holiday/Beach", "/2024 Trip",
                                              "/2024-b", "/Zoo", "/a", "/Ünïcödé"};
    for (std::size_t i = 0; i < ordered.size(); ++i)
        for (std::size_t j = 0; j < ordered.size(); ++j)
            EXPECT_EQ(ImageSource::pathBefore(ordered[i], ordered[j]), i < j) << ordered[i] << " vs " << ordered[j];
}

class CollectionFolder : public ::testing::Test {
protected:
    // A device link and a mount table of our own: the device is /dev/null's node, listed as mounted.
    void SetUp() override {
        struct stat facts {};
        ASSERT_EQ(::stat("/dev/null", &facts), 0);
        numbers = std::to_string(major(facts.st_rdev)) + ":" + std::to_string(minor(facts.st_rdev));
        std::filesystem::create_directories(mDir / "disk/by-uuid");
        std::filesystem::create_directories(mDir / "disk/by-label");
        std::filesystem::create_symlink("/dev/null", mDir / "disk/by-uuid/abcd-0123");
        std::filesystem::create_symlink("/dev/null", mDir / "disk/by-label/My\\x20Stick");
        TestSupport::writeFile(mDir / "mountinfo",
                               "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                               "40 22 " + numbers + " /sub /mnt/bind rw - vfat /dev/sdb1 rw\n"
                               "41 22 " + numbers + " / /media/my\\040stick rw - vfat /dev/sdb1 rw\n");
        mTables = {mDir / "disk", mDir / "mountinfo"};
    }
    TestSupport::TemporaryDirectory mDir;
    VolumeTables mTables;
    std::string numbers;  // the device's "major:minor"
};

TEST_F(CollectionFolder, FollowsEachKindOfIdentifierDigikamWrites) {
    std::filesystem::create_directories(mDir / "share2");
    struct Case {
        std::string identifier, specificPath;
        std::optional<std::string> folder;
        std::string why;
    };
    const Case cases[] = {
        {"volumeid:?uuid=ABCD-0123", "/Photos/2024", "/media/my stick/Photos/2024", ""},
        {"volumeid:?uuid=abcd-0123&fileuuid=77", "/", "/media/my stick", ""},
        {"volumeid:?label=My%20Stick", "/Photos", "/media/my stick/Photos", ""},
        {"volumeid:?mountpath=/media/cd", "/Pictures", "/media/cd/Pictures", ""},
        {"volumeid:?path=/home/anna/Bilder%20%C3%84lter", "/", "/home/anna/Bilder Älter", ""},
        {"networkshareid:?mountpath=" + (mDir / "absent").string() + "&mountpath=" + (mDir / "share2").string(), "/",
         (mDir / "share2").string(), ""},
        {"networkshareid:?mountpath=" + (mDir / "absent").string(), "/", (mDir / "absent").string(), ""},
        {"volumeid:?uuid=ffff-0000", "/Photos", std::nullopt, "UUID ffff-0000 is not attached"},
        {"volumeid:?label=Other", "/Photos", std::nullopt, "labelled \"Other\" is not attached"},
        {"smb://server/share", "/", std::nullopt, "an identifier digiKam does not write"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.identifier);
        const auto folder = albumRootFolder(test.identifier, test.specificPath, mTables);
        if (test.folder) {
            ASSERT_TRUE(folder) << folder.error().message;
            EXPECT_EQ(*folder, *test.folder);
        } else {
            ASSERT_FALSE(folder) << *folder;
            EXPECT_NE(folder.error().message.find(test.why), std::string::npos) << folder.error().message;
        }
    }
}

TEST_F(CollectionFolder, AVolumeOnlyBindMountedIsNotMounted) {
    TestSupport::writeFile(mDir / "mountinfo", "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                               "40 22 " + numbers + " /sub /mnt/bind rw - vfat /dev/sdb1 rw\n");
    const auto folder = albumRootFolder("volumeid:?uuid=abcd-0123", "/", mTables);
    ASSERT_FALSE(folder) << *folder;
    EXPECT_NE(folder.error().message.find("is not mounted"), std::string::npos) << folder.error().message;
}

}  // namespace
