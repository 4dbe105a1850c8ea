// The library chooser on a library made from digiKam's schema: its lists, the selection its controls
// make, and the photos it hands the export dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "LibraryWriter.h"
#include "PluginLoader/PluginLoader.h"
#include "TestSupport/Files.h"
#include "TestSupport/TemporaryDirectory.h"
#include "host/ChosenPhotos.h"
#include "host/ExportDialog.h"
#include "host/LibraryChooser.h"
#include "host/LibraryOpening.h"

namespace {

namespace fs = std::filesystem;
using GuiHost::LibraryChooser;

class LibraryChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        DigikamTest::LibraryBuilder library(DigikamTest::sqliteWriter(database()), DigikamTest::Dialect::Sqlite);
        const auto root = library.addRoot("Pictures", "volumeid:?path=" + mFolder.path().string(), "/");
        const auto top = library.addAlbum(root, "/");
        const auto year = library.addAlbum(root, "/2024");
        const auto holiday = library.addAlbum(root, "/2024/Holiday");
        const auto people = library.addTag(0, "People");
        const auto anna = library.addTag(people, "Anna");
        const auto places = library.addTag(0, "Places");
        struct Photo {
            std::int64_t album;
            const char* name;
            std::int64_t rating;
            std::int64_t tag;
        };
        for (const Photo& photo : {Photo{top, "top.jpg", 1, 0}, Photo{year, "year.jpg", 3, anna},
                                   Photo{holiday, "sea.jpg", 5, places}, Photo{holiday, "sun.jpg", 2, people}}) {
            DigikamTest::PhotoSpec spec;
            spec.album = photo.album;
            spec.name = photo.name;
            spec.rating = photo.rating;
            const auto id = library.addPhoto(spec);
            if (photo.tag != 0) library.tagPhoto(id, photo.tag);
        }
    }

    fs::path database() const { return mFolder / "digikam4.db"; }
    std::unique_ptr<LibraryChooser> openChooser() {
        auto library = GuiHost::openLibrary({GuiHost::LibraryKind::Digikam, database().string(), {}});
        EXPECT_TRUE(library) << library.error().message;
        if (!library) return nullptr;
        auto chooser = LibraryChooser::open(std::move(library).value());
        EXPECT_TRUE(chooser) << chooser.error().message;
        return chooser ? std::move(chooser).value() : nullptr;
    }
    static QStringList texts(const QListWidget& list) {
        QStringList shown;
        for (int row = 0; row < list.count(); ++row) shown << list.item(row)->text();
        return shown;
    }
    static void check(QListWidget& list, const QString& text) {
        const auto found = list.findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        found.first()->setCheckState(Qt::Checked);
    }
    static std::vector<std::string> names(ExportHost::ExportImageSource& photos) {
        std::vector<std::string> shown;
        for (std::int32_t i = 0; i < photos.imageCount(); ++i)
            shown.push_back(fs::path(photos.imagePathAtIndex(static_cast<std::uint32_t>(i)).value_or("")).filename());
        return shown;
    }

    TestSupport::TemporaryDirectory mFolder;
};

TEST_F(LibraryChooserTest, ListsAlbumsAndTagsWithTheirPhotoCountsAllUnchecked) {
    const auto chooser = openChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(texts(*chooser->albumList()),
              QStringList({"Pictures (1)", "Pictures/2024 (1)", "Pictures/2024/Holiday (2)"}));
    EXPECT_EQ(texts(*chooser->tagList()), QStringList({"People (1)", "People/Anna (1)", "Places (1)"}));
    for (QListWidget* list : {chooser->albumList(), chooser->tagList()})
        for (int row = 0; row < list->count(); ++row) EXPECT_EQ(list->item(row)->checkState(), Qt::Unchecked);
    EXPECT_TRUE(chooser->subAlbumsBox()->isChecked());
    // Every photo until a rating is asked for.
    EXPECT_EQ(chooser->ratingBox()->value(), -1);
}

TEST_F(LibraryChooserTest, TheControlsMakeTheSelectionAndEachChangeHandsOnItsPhotosOnce) {
    const auto chooser = openChooser();
    ASSERT_NE(chooser, nullptr);
    std::vector<std::vector<std::string>> handed;
    chooser->setPhotosChosen([&handed](std::unique_ptr<ExportHost::ExportImageSource> photos) {
        ASSERT_NE(photos, nullptr);
        handed.push_back(names(*photos));
    });

    struct Step {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> photos;
    };
    const Step steps[] = {
        {"album with its sub-albums", [&] { check(*chooser->albumList(), "Pictures/2024 (1)"); },
         {"year.jpg", "sea.jpg", "sun.jpg"}},
        {"without sub-albums", [&] { chooser->subAlbumsBox()->click(); }, {"year.jpg"}},
        {"a second album", [&] { check(*chooser->albumList(), "Pictures (1)"); }, {"top.jpg", "year.jpg"}},
        {"back with sub-albums, so the top holds all", [&] { chooser->subAlbumsBox()->click(); },
         {"top.jpg", "year.jpg", "sea.jpg", "sun.jpg"}},
        {"a tag and those below it", [&] { check(*chooser->tagList(), "People (1)"); }, {"year.jpg", "sun.jpg"}},
        {"a minimum rating", [&] { chooser->ratingBox()->setValue(3); }, {"year.jpg"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        handed.clear();
        step.change();
        // Opened once the event loop comes round, not at each change.
        EXPECT_TRUE(handed.empty());
        ASSERT_TRUE(QTest::qWaitFor([&] { return handed.size() == 1; })) << handed.size();
        EXPECT_EQ(handed.front(), step.photos);
    }
    const ImageSource::LibrarySelection selection = chooser->selection();
    ASSERT_EQ(selection.albums.size(), 2u);
    EXPECT_EQ(selection.albums[0].path, "Pictures");
    EXPECT_EQ(selection.albums[1].path, "Pictures/2024");
    EXPECT_TRUE(selection.albums[0].includeSubAlbums);
    EXPECT_EQ(selection.tags, std::vector<std::string>{"People"});
    EXPECT_EQ(selection.minimumRating, 3);

    // Several changes together open the selection once.
    handed.clear();
    check(*chooser->tagList(), "Places (1)");
    chooser->ratingBox()->setValue(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return handed.size() == 1; })) << handed.size();
    QTest::qWait(20);
    EXPECT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed.front(), (std::vector<std::string>{"year.jpg", "sea.jpg", "sun.jpg"}));
    EXPECT_EQ(chooser->problem(), "");
}

TEST_F(LibraryChooserTest, ALibraryThatCannotBeOpenedIsRefusedWithItsMessage) {
    const fs::path missing = mFolder / "none.db";
    const auto library = GuiHost::openLibrary({GuiHost::LibraryKind::Digikam, missing.string(), {}});
    ASSERT_FALSE(library);
    EXPECT_NE(library.error().message.find(missing.string()), std::string::npos) << library.error().message;
}

TEST_F(LibraryChooserTest, InTheDialogTheChoiceChangesThePhotoCountAndWhatIsExported) {
    const auto pluginPath = PluginLoader::defaultPluginPath();
    ASSERT_TRUE(pluginPath) << pluginPath.error().message;
    GuiHost::ChosenPhotos photos;
    auto chooser = openChooser();
    ASSERT_NE(chooser, nullptr);
    auto selected = chooser->openSelection();
    ASSERT_TRUE(selected) << selected.error().message;
    photos.setPhotos(std::move(selected).value());
    auto opened = PluginLoader::open(*pluginPath, &photos);
    ASSERT_TRUE(opened) << opened.error().message;
    const std::unique_ptr<PluginLoader::BundledPlugin> plugin = std::move(opened).value();
    GuiHost::ExportDialog dialog(*plugin, photos, {});
    LibraryChooser* shown = chooser.get();
    chooser->setPhotosChosen([&dialog](auto chosen) { dialog.setPhotos(std::move(chosen)); });
    dialog.addPhotoChooser(chooser.release());
    dialog.show();

    auto* count = dialog.findChild<QLabel*>("photoCount");
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text(), "4 photos");
    EXPECT_EQ(dialog.findChild<QPushButton*>("choosePhotos"), nullptr);
    EXPECT_EQ(dialog.findChild<LibraryChooser*>("libraryChooser"), shown);

    check(*shown->albumList(), "Pictures/2024/Holiday (2)");
    EXPECT_TRUE(QTest::qWaitFor([&] { return count->text() == QString("2 photos"); })) << count->text().toStdString();
    ASSERT_NE(photos.photos(), nullptr);
    EXPECT_EQ(names(photos), (std::vector<std::string>{"sea.jpg", "sun.jpg"}));
    shown->ratingBox()->setValue(5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return count->text() == QString("1 photo"); })) << count->text().toStdString();
    shown->ratingBox()->setValue(0);
    check(*shown->tagList(), "People/Anna (1)");
    EXPECT_TRUE(QTest::qWaitFor([&] { return count->text() == QString("No photos"); })) << count->text().toStdString();
}

// Each collection is a top of its own: an album path two collections hold is two items, each choosing
// the photos of its own collection.
TEST_F(LibraryChooserTest, EachCollectionListsItsAlbumsUnderItsLabel) {
    const fs::path file = mFolder / "collections.db";
    {
        DigikamTest::LibraryBuilder library(DigikamTest::sqliteWriter(file), DigikamTest::Dialect::Sqlite);
        for (const std::string label : {"Pictures", "Card"}) {
            const fs::path folder = mFolder / ("collection " + label);
            fs::create_directories(folder);
            DigikamTest::PhotoSpec spec;
            spec.album = library.addAlbum(library.addRoot(label, "volumeid:?path=" + folder.string(), "/"), "/2024");
            spec.name = label + ".jpg";
            library.addPhoto(spec);
        }
    }
    auto library = GuiHost::openLibrary({GuiHost::LibraryKind::Digikam, file.string(), {}});
    ASSERT_TRUE(library) << library.error().message;
    auto opened = LibraryChooser::open(std::move(library).value());
    ASSERT_TRUE(opened) << opened.error().message;
    const std::unique_ptr<LibraryChooser> chooser = std::move(opened).value();
    EXPECT_EQ(texts(*chooser->albumList()), QStringList({"Pictures/2024 (1)", "Card/2024 (1)"}));
    std::vector<std::vector<std::string>> handed;
    chooser->setPhotosChosen([&handed](std::unique_ptr<ExportHost::ExportImageSource> photos) {
        ASSERT_NE(photos, nullptr);
        handed.push_back(names(*photos));
    });
    check(*chooser->albumList(), "Card/2024 (1)");
    ASSERT_TRUE(QTest::qWaitFor([&] { return handed.size() == 1; })) << handed.size();
    EXPECT_EQ(handed.front(), std::vector<std::string>{"Card.jpg"});
}

// A read that waits for digiKam's write says so where the chooser on screen tells why photos cannot be
// read, and reads what digiKam wrote once it has finished.
TEST_F(LibraryChooserTest, AWaitForDigikamsWriteIsShownByTheChooserOnScreen) {
    const auto chooser = openChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->problem(), QString());
    // Python's own SQLite takes digiKam's write lock, rates every photo 4 and commits 2.5 s later.
    QProcess digikam;
    digikam.setWorkingDirectory(QString::fromStdString(mFolder.path().string()));
    digikam.start("python3", {"-c",
                              "import sqlite3, sys, time\n"
                              "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                              "c.execute('BEGIN EXCLUSIVE'); c.execute('UPDATE ImageInformation SET rating = 4')\n"
                              "open('ready', 'w').close(); time.sleep(2.5); c.execute('COMMIT')",
                              QString::fromStdString(database().string())});
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(mFolder / "ready"); }, 10000)) << "the writer never began";
    auto photos = chooser->openSelection();
    ASSERT_TRUE(photos) << photos.error().message;
    EXPECT_EQ(chooser->problem(), QString::fromUtf8("Waiting for digiKam to finish writing the library\u2026"));
    ASSERT_EQ(photos.value()->imageCount(), 4);
    for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(photos.value()->imageRatingAtIndex(i), 4) << i;
    EXPECT_TRUE(digikam.waitForFinished(10000));
    EXPECT_EQ(digikam.exitCode(), 0) << digikam.readAllStandardError().toStdString();
}

// The latest living one shows a wait, whichever order they end in (a chooser gives way to a newer one
// before that one ends); with none a wait goes to standard error.
TEST(WaitingShownBy, TheLatestLivingOneShowsTheWait) {
    std::vector<std::string> first, second;
    auto older = std::make_unique<GuiHost::WaitingShownBy>([&](const std::string& notice) { first.push_back(notice); });
    auto newer = std::make_unique<GuiHost::WaitingShownBy>([&](const std::string& notice) { second.push_back(notice); });
    GuiHost::WaitingShownBy::tell("a");
    older.reset();
    GuiHost::WaitingShownBy::tell("b");
    newer.reset();
    GuiHost::WaitingShownBy::tell("to standard error");
    EXPECT_EQ(first, std::vector<std::string>{});
    EXPECT_EQ(second, (std::vector<std::string>{"a", "b"}));
}

TEST_F(LibraryChooserTest, ASelectionThatCannotBeReadShowsWhyAndHandsOnNoPhotos) {
    const auto chooser = openChooser();
    ASSERT_NE(chooser, nullptr);
    int handed = 0;
    bool none = false;
    chooser->setPhotosChosen([&](std::unique_ptr<ExportHost::ExportImageSource> photos) {
        ++handed;
        none = photos == nullptr;
    });
    // The file is no library any more behind the open library's back.
    TestSupport::writeFile(database(), "");
    check(*chooser->albumList(), "Pictures/2024 (1)");
    EXPECT_TRUE(QTest::qWaitFor([&] { return handed == 1; })) << handed;
    EXPECT_TRUE(none);
    EXPECT_NE(chooser->problem().toStdString().find(database().string()), std::string::npos)
        << chooser->problem().toStdString();
    EXPECT_FALSE(chooser->findChild<QLabel*>("libraryProblem")->isHidden());
}

TEST_F(LibraryChooserTest, TheProgramOpensTheDialogOnALibraryAndRefusesOneWithPaths) {
    struct Case {
        QStringList arguments;
        int status;
        QString said;
    };
    const QString shot = QString::fromStdString((mFolder / "shot.png").string());
    const QString library = QString::fromStdString(database().string());
    const Case cases[] = {
        {{"--screenshot", shot, "--digikam", library}, 0, ""},
        {{"--screenshot", shot, "--digikam", library, QString::fromStdString(mFolder.path().string())}, 2, "PATH"},
        {{"--screenshot", shot, "--digikam", library, "--password-file", library}, 2, "--digikam-server"},
        {{"--screenshot", shot, "--digikam-server", "mysql://anna:sesame@localhost/digikam"}, 2, "password"},
        {{"--screenshot", shot, "--digikam", library + ".none"}, 1, library + ".none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        fs::remove(shot.toStdString());
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("LANGUAGE", "en");
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString((mFolder / "configuration").string()));
        program.setProcessEnvironment(environment);
        program.start(QCoreApplication::applicationDirPath() + "/gleanery-gui", c.arguments);
        ASSERT_TRUE(program.waitForFinished(-1));
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(program.exitCode(), c.status) << errors.toStdString();
        EXPECT_TRUE(errors.contains(c.said)) << errors.toStdString();
        EXPECT_FALSE(errors.contains("sesame")) << errors.toStdString();
        // The dialog, or the box that says why it does not open.
        const QImage drawn(shot);
        ASSERT_FALSE(drawn.isNull());
        EXPECT_EQ(drawn.text("Description") == "Export Photos", c.status == 0) << drawn.text("Description").toStdString();
        EXPECT_FALSE(drawn.text("Description").contains("sesame"));
    }
}

}  // namespace
