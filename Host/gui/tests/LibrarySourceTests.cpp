// The dialog's photos from a Shotwell or darktable library (libraries made from each application's
// schema): the source chosen in the dialog, its chooser's lists, the selection exported, what the next
// start opens again, and a library that cannot be opened; and the program's --shotwell and --darktable.
#include <QComboBox>
#include <QImage>
#include <QListWidget>
#include <QProcess>
#include <QSpinBox>

#include "ExportDialogFixture.h"
#include "host/ChoiceMemory.h"
#include "host/LibraryChooser.h"
#include "host/SourceChoice.h"

#include "LibraryFixtures.h"

namespace {

namespace fs = std::filesystem;
using namespace GuiTests;
using GuiHost::LibraryKind;
using GuiHost::SourceChoice;
using GuiTests::makeDarktable;
using GuiTests::makeShotwell;

// The pop-up's sources, by index.
constexpr int kFoldersSource = 0, kShotwellSource = 2, kDarktableSource = 3;

/// Answers the library file prompt with file (none: cancels it) and counts the prompts.
class LibraryPromptAnswerer final : public QObject {
public:
    // Installed on the application rather than on one dialog, because the prompt does not exist
    // yet when a test makes this object. It answers for as long as it lives, so a test keeps it in
    // scope across every click that may open the prompt.
    LibraryPromptAnswerer() { qApp->installEventFilter(this); }
    ~LibraryPromptAnswerer() override { qApp->removeEventFilter(this); }

    // Read when the queued answer runs, not when the prompt shows, so a test may change it between
    // two prompts. Left empty, it turns the next prompt into a cancelled one.
    std::optional<QString> file;
    int prompts = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* prompt = qobject_cast<QFileDialog*>(watched);
        // The filter sees the events of the application's other objects too. The cast gives null
        // for whatever is no file dialog, and the object name lets other file dialogs pass
        // unanswered and uncounted.
        if (event->type() != QEvent::Show || prompt == nullptr || prompt->objectName() != "libraryPrompt") return false;
        ++prompts;
        // Queued because the prompt is still in the middle of being shown here: closing it now
        // would come before it waits for its answer. With the prompt as context object, Qt drops
        // the call if the prompt is destroyed first.
        QMetaObject::invokeMethod(prompt, [this, prompt] {
            if (file) {
                prompt->selectFile(*file);
                // QFileDialog makes accept() protected, while QDialog has it public. The call is
                // virtual, so QFileDialog's own acceptance, with its check of the selected file,
                // still runs.
                static_cast<QDialog*>(prompt)->accept();
            } else {
                prompt->reject();
            }
        }, Qt::QueuedConnection);
        // The event is watched, not consumed: answering true would keep the prompt from handling
        // its own Show.
        return false;
    }
};

// One library of each application, with the same photos (LibraryFixtures.h).
struct LibraryCase {
    const char* name;
    LibraryKind kind;
    int source;
    // Makes the library in folder, its photos said to lie in pictures; answers the path to name it by.
    std::function<fs::path(const fs::path& folder, const fs::path& pictures)> make;
    // The albums and tags listed, as the chooser shows them.
    std::function<QStringList(const fs::path& pictures)> albums;
    QStringList tags;
    // The album checked: Home.
    std::function<std::string(const fs::path& pictures)> album;
};

// The two list the same photos differently. Shotwell's places holds sea and cat by its own entry,
// so it counts 2; darktable's places counts 0, because sea carries places|Europe and no photo
// carries places itself. Shotwell's albums are event names, darktable's are full folder paths.
const LibraryCase kLibraries[] = {
    {"Shotwell", LibraryKind::Shotwell, kShotwellSource, makeShotwell,
     [](const fs::path&) { return QStringList{"Holiday (2)", "Home (2)"}; },
     {"pets (1)", "places (2)", "places/Europe (1)"},
     [](const fs::path&) { return std::string("Home"); }},
    {"darktable", LibraryKind::Darktable, kDarktableSource, makeDarktable,
     [](const fs::path& pictures) {
         // The path depends on the test's own home folder, which is not known when this table is
         // built. That is why the albums are functions taking pictures, while the tags can be
         // plain lists.
         return QStringList{QString::fromStdString((pictures / "Holiday").string()) + " (2)",
                            QString::fromStdString((pictures / "Home").string()) + " (2)"};
     },
     {"pets (1)", "places (0)", "places|Europe (1)"},
     [](const fs::path& pictures) { return (pictures / "Home").string(); }},
};

// Each test runs in the home folder, dialog and prompt answers of its base. Calling
// openWithSourceChoice a second time in a test stands for the next start of the program: what is
// carried over is what was remembered outside the dialog.
class LibrarySourceTest : public ExportDialogTest {
protected:
    /// Opens the dialog as the program does when started without photos, with its source choice.
    SourceChoice* openWithSourceChoice() {
        // No source is given and the opener for folders fails whatever it is asked, so a photo
        // counted in these tests can only have come from a library.
        open(nullptr, [](const std::vector<fs::path>&) -> Foundation::Result<std::unique_ptr<ExportHost::ExportImageSource>> {
            return Foundation::failure("no folders here");
        });
        auto* choice = new SourceChoice(*dialog);
        // The remembered source is opened in a step of its own after construction. Without this
        // call the tests of the next start would find the dialog on folders.
        choice->reopenRemembered();
        return choice;
    }
    /// Picks source in the pop-up as a user does.
    static void pick(SourceChoice& choice, int source) {
        // Setting the index from code does not emit activated, which Qt keeps for a user's choice.
        // Both are needed to look like a real pick: the index first, then the signal.
        choice.sourceBox()->setCurrentIndex(source);
        choice.sourceBox()->activated(source);
    }
    QString photoCount() const { return dialog->findChild<QLabel*>("photoCount")->text(); }
    static QStringList texts(const QListWidget& list) {
        QStringList shown;
        for (int row = 0; row < list.count(); ++row) shown << list.item(row)->text();
        return shown;
    }
    // Rows are found by the value kept under UserRole, since the text shown also carries a count:
    // "Home" is listed as "Home (2)". A path that is not listed fails the test but lets it go on.
    static void check(QListWidget& list, const std::string& path) {
        for (int row = 0; row < list.count(); ++row) {
            if (list.item(row)->data(Qt::UserRole).toString().toStdString() != path) continue;
            list.item(row)->setCheckState(Qt::Checked);
            return;
        }
        ADD_FAILURE() << "not listed: " << path;
    }
    /// The titles of the photos chosen now, as a CSV export of the title writes them.
    std::string exportedTitles(const std::string& name) {
        const fs::path destination = home / name;
        answers.forget();
        answers.destination = QString::fromStdString(destination.string());
        clickExport();
        // A file that was not written gives a text no export would equal, so the caller's
        // comparison fails and shows the reason instead of reading an empty optional.
        return TestSupport::readFile(destination).value_or("(nothing written)");
    }
    fs::path pictures() const { return home / "Pictures"; }

    // Both are unset for as long as the fixture lives, so the usual places are looked for below
    // the test's home and not in folders the machine's environment names.
    const ScopedEnvironment dataHome{"XDG_DATA_HOME", std::nullopt};
    const ScopedEnvironment configHome{"XDG_CONFIG_HOME", std::nullopt};
};

TEST_F(LibrarySourceTest, EachLibraryFillsTheChooserAndItsAlbumTagAndRatingChooseWhatIsExported) {
    for (const LibraryCase& library : kLibraries) {
        SCOPED_TRACE(library.name);
        // The round before has left its library remembered. Without this, the dialog of the second
        // round would open on the first round's library.
        fs::remove(settingsFile());
        const fs::path folder = home / library.name;
        fs::create_directories(folder);
        const fs::path path = library.make(folder, pictures());
        SourceChoice* choice = openWithSourceChoice();
        // Names the library directly, past the pop-up and the file prompt. The folder is not one
        // of the usual places, so the library can only be found by this path.
        ASSERT_TRUE(choice->chooseLibrary({library.kind, path.string(), {}}));
        GuiHost::LibraryChooser* chooser = choice->libraryChooser();
        ASSERT_NE(chooser, nullptr);
        EXPECT_EQ(dialog->findChild<GuiHost::LibraryChooser*>("libraryChooser"), chooser);
        EXPECT_EQ(choice->sourceBox()->currentIndex(), library.source);
        // Widgets put in a dialog that is up show once the event loop comes round.
        EXPECT_TRUE(QTest::qWaitFor([&] { return choice->libraryButton()->isVisible(); }));
        EXPECT_FALSE(dialog->folderButton()->isVisible());
        EXPECT_EQ(texts(*chooser->albumList()), library.albums(pictures()));
        EXPECT_EQ(texts(*chooser->tagList()), library.tags);

        // Every photo, the rejected one too, until a rating is asked for.
        EXPECT_EQ(chooser->ratingBox()->value(), -1);
        EXPECT_EQ(photoCount(), "4 photos");
        copyFields({kTitle});
        struct Step {
            const char* name;
            std::function<void()> change;
            const char* count;
        };
        // The steps build on each other. Home leaves cat and dog, 2 photos; a rating of 0 drops
        // cat, rated -1, and leaves dog; -1 brings cat back, and pets then leaves cat alone. The
        // last two steps both count one photo, so it is the export below that tells cat from dog.
        const Step steps[] = {
            {"an album", [&] { check(*chooser->albumList(), library.album(pictures())); }, "2 photos"},
            {"rated 0 and more: not rejected", [&] { chooser->ratingBox()->setValue(0); }, "1 photo"},
            {"every rating again, and a tag", [&] {
                 chooser->ratingBox()->setValue(-1);
                 check(*chooser->tagList(), "pets");
             }, "1 photo"},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            step.change();
            // The count may follow a change only after the event loop has run, so it is waited
            // for. On a timeout the text shown at that moment is printed.
            EXPECT_TRUE(QTest::qWaitFor([&] { return photoCount() == step.count; })) << photoCount().toStdString();
        }
        EXPECT_EQ(exportedTitles(std::string(library.name) + ".csv"), "\"cat\"\n");
        ASSERT_TRUE(dialog->outcome());
        EXPECT_EQ(dialog->outcome()->photoCount, 1);
    }
}

TEST_F(LibrarySourceTest, TheUsualLibraryChosenInTheDialogIsOpenedAgainOnTheNextStart) {
    for (const LibraryCase& library : kLibraries) {
        SCOPED_TRACE(library.name);
        fs::remove(settingsFile());
        // Where each application keeps its user's library: below $HOME, as neither XDG folder is set.
        const fs::path usual = library.kind == LibraryKind::Shotwell ? home / ".local/share/shotwell/data"
                                                                     : home / ".config/darktable";
        fs::create_directories(usual);
        library.make(usual, pictures());

        SourceChoice* choice = openWithSourceChoice();
        // The library already lies at its usual place, yet with nothing remembered the dialog
        // starts on folders: a library is opened because it was picked, not because it was found.
        EXPECT_EQ(choice->sourceBox()->currentIndex(), kFoldersSource);
        EXPECT_EQ(choice->libraryChooser(), nullptr);
        EXPECT_EQ(photoCount(), "No photos");
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->folderButton()->isVisible(); }));
        EXPECT_FALSE(choice->libraryButton()->isVisible());
        pick(*choice, library.source);
        ASSERT_NE(choice->libraryChooser(), nullptr);
        EXPECT_EQ(photoCount(), "4 photos");
        EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join('\n').toStdString();

        // Not exported, closed: the next start opens the same library.
        dialog->reject();
        choice = openWithSourceChoice();
        EXPECT_EQ(choice->sourceBox()->currentIndex(), library.source);
        ASSERT_NE(choice->libraryChooser(), nullptr);
        EXPECT_EQ(texts(*choice->libraryChooser()->albumList()), library.albums(pictures()));
        EXPECT_EQ(photoCount(), "4 photos");
        fs::remove_all(usual);
    }
}

TEST_F(LibrarySourceTest, ALibraryFileChosenIsOpenedAgainOnTheNextStart) {
    const fs::path path = makeShotwell(home.path(), pictures());
    SourceChoice* choice = openWithSourceChoice();
    LibraryPromptAnswerer prompt;
    prompt.file = QString::fromStdString(path.string());
    // No library at Shotwell's usual place: the message offers to choose the file.
    answers.buttonToClick = "chooseLibraryFile";
    pick(*choice, kShotwellSource);
    EXPECT_EQ(answers.boxNames, QStringList{"libraryNotOpened"});
    EXPECT_EQ(prompt.prompts, 1);
    ASSERT_NE(choice->libraryChooser(), nullptr);
    EXPECT_EQ(choice->sourceBox()->currentIndex(), kShotwellSource);
    EXPECT_EQ(photoCount(), "4 photos");

    // With the file renamed, the path chosen first leads nowhere. The next start can therefore
    // show 4 photos only if the second choice replaced the first in what is remembered.
    fs::rename(path, home / "moved.db");
    prompt.file = QString::fromStdString((home / "moved.db").string());
    // The button asks for a file straight away, without the message that came first when the usual
    // library was not there, so the prompts go from 1 to 2.
    QTest::mouseClick(choice->libraryButton(), Qt::LeftButton);
    EXPECT_EQ(prompt.prompts, 2);

    dialog->reject();
    choice = openWithSourceChoice();
    EXPECT_EQ(choice->sourceBox()->currentIndex(), kShotwellSource);
    ASSERT_NE(choice->libraryChooser(), nullptr);
    EXPECT_EQ(photoCount(), "4 photos");
}

TEST_F(LibrarySourceTest, ALibraryThatCannotBeOpenedSaysWhyAndThePhotosStayAsTheyWere) {
    struct Case {
        const char* name;
        int source;
        std::function<void()> prepare;
        std::string said;  // in the message
    };
    const fs::path darktable = home / ".config/darktable";
    // The order matters, since files made by one case stay for the next: the first needs photo.db
    // to be absent, and the second then writes one. The third works in darktable's own folder and
    // is not touched by either.
    const Case cases[] = {
        {"no Shotwell library at the usual place", kShotwellSource, [] {},
         (home / ".local/share/shotwell/data/photo.db").string()},
        {"a Shotwell library that is no library", kShotwellSource,
         [&] {
             fs::create_directories(home / ".local/share/shotwell/data");
             TestSupport::writeFile(home / ".local/share/shotwell/data/photo.db", "not a database");
         },
         (home / ".local/share/shotwell/data/photo.db").string()},
        {"a darktable library without its data.db", kDarktableSource,
         [&] {
             fs::create_directories(darktable);
             makeDarktable(darktable, pictures());
             // library.db stays in place, so the message has to name the second file, the one that
             // is really gone, and not the library the user picked.
             fs::remove(darktable / "data.db");
         },
         (darktable / "data.db").string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(settingsFile());
        c.prepare();
        SourceChoice* choice = openWithSourceChoice();
        answers.forget();
        answers.buttonToClick = "keepSource";
        pick(*choice, c.source);
        // An assertion rather than an expectation, because the next line takes the first message,
        // and first() on an empty list is not allowed.
        ASSERT_EQ(answers.boxNames, QStringList{"libraryNotOpened"});
        EXPECT_TRUE(answers.messages.first().contains(QString::fromStdString(c.said)))
            << answers.messages.first().toStdString();
        EXPECT_EQ(choice->sourceBox()->currentIndex(), kFoldersSource);
        EXPECT_EQ(choice->libraryChooser(), nullptr);
        EXPECT_EQ(photoCount(), "No photos");
        // A choice that failed leaves nothing remembered, so the next start will not try the same
        // library again.
        EXPECT_FALSE(GuiHost::rememberedSource());
    }

    // A library remembered that is gone by the next start: the dialog opens on folders and says why.
    fs::create_directories(darktable);
    makeDarktable(darktable, pictures());
    SourceChoice* choice = openWithSourceChoice();
    pick(*choice, kDarktableSource);
    ASSERT_NE(choice->libraryChooser(), nullptr);
    dialog->reject();
    fs::remove_all(darktable);
    // The answers are set up before the dialog opens, because the message belongs to the start
    // itself and no later step of the test brings it up.
    answers.forget();
    answers.buttonToClick = "keepSource";
    choice = openWithSourceChoice();
    EXPECT_EQ(choice->sourceBox()->currentIndex(), kFoldersSource);
    EXPECT_EQ(choice->libraryChooser(), nullptr);
    // QTest's QTRY_ macros would end the test unnoticed by GoogleTest.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.boxNames.isEmpty(); }));
    EXPECT_EQ(answers.boxNames, QStringList{"libraryNotOpened"});
    EXPECT_TRUE(answers.messages.first().contains(QString::fromStdString((darktable / "library.db").string())))
        << answers.messages.first().toStdString();
}

TEST_F(LibrarySourceTest, TheProgramOpensTheDialogOnAShotwellOrDarktableLibraryOneAtATime) {
    const fs::path shotwell = makeShotwell(home.path(), pictures());
    fs::create_directories(home / "darktable");
    const fs::path darktable = makeDarktable(home / "darktable", pictures());
    const QString shot = QString::fromStdString((home / "shot.png").string());
    const QString shotwellPath = QString::fromStdString(shotwell.string());
    const QString darktablePath = QString::fromStdString(darktable.string());
    const QString darktableFolder = QString::fromStdString((home / "darktable").string());
    struct Case {
        QStringList arguments;
        // The usual places: XDG_DATA_HOME for Shotwell, XDG_CONFIG_HOME for darktable.
        QString dataHome, configHome;
        int status;
        QString said;
    };
    const QString empty = QString::fromStdString((home / "empty").string());
    // Status 0 means the library opened, 1 that it could not be, 2 that the arguments do not go
    // together. A path given works although both usual places are empty. --darktable alone finds
    // home/darktable/library.db once XDG_CONFIG_HOME is home, while --shotwell alone fails because
    // photo.db lies in home itself, not in shotwell/data. The exclusion cases use files that
    // exist, so the combination is what is refused.
    const Case cases[] = {
        {{"--shotwell", shotwellPath}, empty, empty, 0, ""},
        {{"--darktable", darktableFolder}, empty, empty, 0, ""},
        {{"--shotwell"}, QString::fromStdString(home.path().string()), empty, 1,
         QString::fromStdString((home / "shotwell/data/photo.db").string())},
        {{"--darktable"}, empty, QString::fromStdString(home.path().string()), 0, ""},
        {{"--darktable"}, empty, empty, 1, empty + "/darktable/library.db"},
        {{"--shotwell", shotwellPath + ".none"}, empty, empty, 1, shotwellPath + ".none"},
        {{"--shotwell", shotwellPath, "--darktable", darktablePath}, empty, empty, 2, "excludes"},
        {{"--darktable", darktablePath, "--digikam", shotwellPath}, empty, empty, 2, "excludes"},
        {{"--shotwell", shotwellPath, QString::fromStdString(pictures().string())}, empty, empty, 2, "PATH"},
    };
    // darktable's usual library below the configuration folder named.
    fs::create_directories(home / "darktable");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // A picture left by the case before would otherwise pass for this one's if the program
        // drew nothing.
        fs::remove(shot.toStdString());
        QProcess program;
        // Starts from the test's own environment, so the program still finds its libraries, then
        // replaces what would change the result. English is forced because the messages and the
        // title are compared as text, and the offscreen platform needs no display.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("LANGUAGE", "en");
        environment.insert("HOME", QString::fromStdString(home.path().string()));
        environment.insert("XDG_DATA_HOME", c.dataHome);
        environment.insert("XDG_CONFIG_HOME", c.configHome);
        program.setProcessEnvironment(environment);
        program.start(QCoreApplication::applicationDirPath() + "/gleanery-gui", QStringList{"--screenshot", shot} + c.arguments);
        ASSERT_TRUE(program.waitForFinished(-1));
        const QString errors = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(program.exitCode(), c.status) << errors.toStdString();
        EXPECT_TRUE(errors.contains(c.said)) << errors.toStdString();
        const QImage drawn(shot);
        // A picture is expected for the failing cases too. Its Description text tells what was
        // drawn: "Export Photos" exactly when the status is 0, and something else when it is 1 or
        // 2.
        ASSERT_FALSE(drawn.isNull());
        EXPECT_EQ(drawn.text("Description") == "Export Photos", c.status == 0) << drawn.text("Description").toStdString();
    }
}

}  // namespace
