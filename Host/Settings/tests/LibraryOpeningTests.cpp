// Opening the library a user chose: each application's usual place, found or told where it was looked
// for, and the choices that name no library.
#include <gtest/gtest.h>

#include "DarktableLibrary/tests/support/LibraryWriter.h"
#include "Settings/LibraryOpening.h"
#include "ShotwellLibrary/tests/support/LibraryWriter.h"
#include "TestSupport/Environment.h"
#include "TestSupport/TemporaryDirectory.h"

namespace {

using ImageSource::LibraryError;
using Settings::ChosenLibrary;
using Settings::LibraryApplication;

struct UsualPlace {
    LibraryApplication application;
    const char* variable;  // the XDG variable that moves it
    const char* below;     // where the library lies below that folder
};

const UsualPlace kUsualPlaces[] = {
    {LibraryApplication::Shotwell, "XDG_DATA_HOME", "shotwell/data/photo.db"},
    {LibraryApplication::Darktable, "XDG_CONFIG_HOME", "darktable/library.db"},
};

void makeLibrary(LibraryApplication application, const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    if (application == LibraryApplication::Shotwell) {
        ShotwellTest::LibraryWriter writer(file);
        writer.addEvent("Trip");
    } else {
        DarktableTest::LibraryBuilder builder(file.parent_path());
        builder.addFilmRoll("/home/me/Pictures");
    }
}

TEST(LibraryOpening, TheUsualPlaceIsOpenedOrToldWhereItWasLookedFor) {
    for (const UsualPlace& place : kUsualPlaces) {
        const std::string name(Settings::applicationName(place.application));
        SCOPED_TRACE(name);
        TestSupport::TemporaryDirectory folder;
        const TestSupport::ScopedEnvironment moved(place.variable, folder.path().string());
        const std::filesystem::path expected = folder.path() / place.below;
        const auto usual = Settings::usualLibraryPath(place.application);
        ASSERT_TRUE(usual) << usual.error().message;
        EXPECT_EQ(usual.value(), expected);

        const ChosenLibrary chosen{.application = place.application};
        ASSERT_TRUE(chosen.atUsualPlace());
        const auto missing = Settings::openLibrary(chosen);
        ASSERT_FALSE(missing);
        EXPECT_EQ(missing.error().kind, LibraryError::Kind::CannotOpen);
        EXPECT_EQ(missing.error().message, "no " + name + " library at its usual place, " + expected.string());

        makeLibrary(place.application, expected);
        const auto opened = Settings::openLibrary(chosen);
        ASSERT_TRUE(opened) << opened.error().message;
        EXPECT_EQ(opened.value()->description(), expected.string());
        // Named by its path, the same library; a folder holding it names it too.
        const auto named = Settings::openLibrary({.application = place.application, .path = expected.parent_path()});
        ASSERT_TRUE(named) << named.error().message;
        EXPECT_EQ(named.value()->description(), expected.string());
    }
}

TEST(LibraryOpening, AFileOfAnotherApplicationIsNoLibraryOfThisOne) {
    TestSupport::TemporaryDirectory folder;
    const auto shotwell = folder.path() / "shotwell" / "photo.db";
    const auto darktable = folder.path() / "darktable" / "library.db";
    makeLibrary(LibraryApplication::Shotwell, shotwell);
    makeLibrary(LibraryApplication::Darktable, darktable);
    const struct {
        LibraryApplication application;
        std::filesystem::path path;
    } cases[] = {
        {LibraryApplication::Shotwell, darktable},
        {LibraryApplication::Darktable, shotwell},
        {LibraryApplication::Digikam, shotwell},
        {LibraryApplication::Digikam, darktable},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(Settings::applicationName(test.application)) + " " + test.path.string());
        // darktable names its missing data.db beside a Shotwell file; the others see foreign tables.
        const auto opened = Settings::openLibrary({.application = test.application, .path = test.path});
        ASSERT_FALSE(opened);
        EXPECT_NE(opened.error().message.find(test.path.parent_path().string()), std::string::npos)
            << opened.error().message;
    }
}

TEST(LibraryOpening, ChoicesThatNameNoLibraryAreRefusedWithTheirReason) {
    const TestSupport::ScopedEnvironment noConfig("XDG_CONFIG_HOME", std::nullopt);
    const TestSupport::ScopedEnvironment noHome("HOME", std::nullopt);
    const struct {
        ChosenLibrary chosen;
        LibraryError::Kind kind;
        std::string says;
    } cases[] = {
        {{.application = LibraryApplication::Darktable}, LibraryError::Kind::CannotOpen,
         "darktable's usual place is unknown: neither XDG_CONFIG_HOME nor HOME is set"},
        {{.application = LibraryApplication::Digikam}, LibraryError::Kind::CannotOpen,
         "digiKam has no usual place: name its digikam4.db"},
        {{.application = LibraryApplication::Digikam, .server = "mysql://me:secret@host/db"},
         LibraryError::Kind::BadDescriptor, "password"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.says);
        const auto opened = Settings::openLibrary(test.chosen);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().kind, test.kind);
        EXPECT_NE(opened.error().message.find(test.says), std::string::npos) << opened.error().message;
        EXPECT_EQ(opened.error().message.find("secret"), std::string::npos) << opened.error().message;
    }
}

}  // namespace
