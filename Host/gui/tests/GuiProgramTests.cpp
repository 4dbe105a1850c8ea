// gleanery-gui as a program: its options, its screenshot and its exit statuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QImage>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QXmlStreamReader>
#include <cstdlib>
#include <string>

#include "PluginLoader/PluginLoader.h"
#include "Settings/SettingsDriver.h"
#include "TestSupport/TemporaryDirectory.h"
#include "TestSupport/TestImageSource.h"

namespace {

struct Outcome {
    // Also the value for a program that crashed, so it cannot be mistaken for one of the exit
    // statuses the tests expect, 0, 1 and 2.
    int status = -1;
    QString errors;
};

/// A pseudo-terminal, as standard error is one when a user starts the program in a terminal.
class Terminal {
public:
    // The main side must be granted and unlocked before the other side can be opened. If a step
    // fails, mSide stays -1, which is what opened() reports. O_NOCTTY keeps the terminal from
    // becoming the controlling terminal of the test process.
    Terminal() {
        mMain = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (mMain < 0 || ::grantpt(mMain) != 0 || ::unlockpt(mMain) != 0) return;
        mSide = ::open(::ptsname(mMain), O_RDWR | O_NOCTTY);
    }
    ~Terminal() {
        closeSide();
        if (mMain >= 0) ::close(mMain);
    }
    // The destructor closes the descriptors, so a copy would close them a second time.
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool opened() const { return mSide >= 0; }
    /// Makes the terminal standard error in the child a process starts.
    void becomeStandardErrorOf(QProcess& program) const {
        // The descriptor is copied into the function, which runs in the child just before the
        // program starts. By then Qt has set up its own standard streams, so dup2 replaces the
        // pipe Qt made for standard error.
        const int side = mSide;
        program.setChildProcessModifier([side] { ::dup2(side, STDERR_FILENO); });
    }
    /// What was written to it, once no process holds it open any more.
    QString written() {
        // This process holds the side open as well. Unless it is closed first, the read below
        // would never see the end and would wait for ever.
        closeSide();
        QByteArray text;
        char buffer[4096];
        // Once no process holds the other side, Linux ends the reading with an error and not with
        // 0. The loop stops on both.
        for (ssize_t got; (got = ::read(mMain, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
        return QString::fromUtf8(text);
    }

private:
    void closeSide() {
        if (mSide >= 0) ::close(mSide);
        // written() and the destructor both come here. Resetting the number keeps the second call
        // from closing a descriptor that may by then belong to something else.
        mSide = -1;
    }
    int mMain = -1;
    int mSide = -1;
};

Outcome runProgram(const QStringList& arguments, Terminal* standardError = nullptr) {
    // A new, empty directory for each run, which lasts until the program has ended.
    const TestSupport::TemporaryDirectory configuration;
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // The tests compare message texts, so the language must not depend on the user's environment.
    environment.insert("LANGUAGE", "en");
    // What the dialog remembers of the user's exports plays no part.
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(configuration.path().string()));
    program.setProcessEnvironment(environment);
    if (standardError != nullptr) standardError->becomeStandardErrorOf(program);
    program.start(QCoreApplication::applicationDirPath() + "/gleanery-gui", arguments);
    // -1 waits without a time limit.
    program.waitForFinished(-1);
    Outcome run;
    run.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    // With a terminal in place nothing arrives in Qt's pipe, so the text is read from the
    // terminal, and only after the program has ended.
    run.errors = standardError != nullptr ? standardError->written() : QString::fromUtf8(program.readAllStandardError());
    return run;
}

class GuiProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"a.jpg", "b.png"}) {
            QImage image(16, 12, QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            // A failure here keeps the test body from running without its photos. QImage picks the
            // file format from the suffix of the name.
            ASSERT_TRUE(image.save(QString::fromStdString((photos.path() / name).string())));
        }
    }
    QString photosPath() const { return QString::fromStdString(photos.path().string()); }
    QString shotPath() const { return QString::fromStdString((output.path() / "shot.png").string()); }

    // Photos and output have separate directories, so the screenshot never lies among the photos
    // handed to the program.
    TestSupport::TemporaryDirectory photos;
    TestSupport::TemporaryDirectory output;
};

TEST_F(GuiProgramTest, ScreenshotDrawsTheDialogWithTheChoicesMade) {
    // The path after --fields is a path, not a field.
    const Outcome run = runProgram({"--screenshot", shotPath(), "--format", "csv", "--fields", "Title,path", photosPath()});
    ASSERT_EQ(run.status, 0) << run.errors.toStdString();
    const QImage shot(shotPath());
    ASSERT_FALSE(shot.isNull());
    // The screenshot carries a text entry next to its pixels, which lets a test read what was
    // drawn. Here it is the dialog's title, and for an error box it is the message.
    EXPECT_EQ(shot.text("Description"), "Export Photos");
    // These are lower bounds because the layout grows when a widget needs more room than its frame
    // gives, which depends on the fonts.
    EXPECT_GE(shot.width(), 560);
    EXPECT_GE(shot.height(), 330);
}

TEST_F(GuiProgramTest, BadUsageAndMissingPhotosEndWithTheirStatus) {
    struct Case {
        QStringList arguments;
        int status;
        QString named;  // what the message must name
    };
    // Status 2 stands for a command line that cannot be used, status 1 for photos that cannot be
    // opened. An empty entry between two commas in --fields is an error and is not skipped.
    const Case cases[] = {
        {{"--screenshot", shotPath(), "--bogus"}, 2, "unknown option --bogus"},
        {{"--screenshot", shotPath(), "--feilds", "Title", photosPath()}, 2, "--feilds (did you mean --fields?)"},
        {{"--screenshot", shotPath(), "--fields"}, 2, "--fields: 1 required LIST missing"},
        {{"--screenshot", shotPath(), "--fields", "Nonsense", photosPath()}, 2, "Nonsense"},
        {{"--screenshot", shotPath(), "--fields", "Title,,Path", photosPath()}, 2, "Title,,Path"},
        {{"--screenshot", shotPath(), "--format", "docx", photosPath()}, 2, "docx"},
        {{"--screenshot", shotPath(), "/no/such/photos"}, 1, "/no/such/photos"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const Outcome run = runProgram(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.errors.contains("gleanery-gui: error: ")) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(c.named)) << run.errors.toStdString();
        // The comparison works both ways: the hint must appear for a usage error and must be
        // absent when the photos are at fault.
        EXPECT_EQ(run.errors.contains("Try 'gleanery-gui --help' for more information."), c.status == 2)
            << run.errors.toStdString();
    }
}

// Started from a desktop menu, standard error goes where nobody looks: the error is shown in a box
// as well, which --screenshot draws. In a terminal it is said there alone.
TEST_F(GuiProgramTest, AnErrorBeforeTheDialogIsShownInABoxUnlessStandardErrorIsATerminal) {
    struct Case {
        QStringList arguments;
        int status;
        QString said;
    };
    const Case cases[] = {
        {{"/no/such/photos"}, 1, "/no/such/photos: No such file or directory"},
        {{"--format", "docx", photosPath()}, 2, "unknown format \"docx\""},
        {{"--bogus"}, 2, "unknown option --bogus"},
    };
    for (const Case& c : cases) {
        // Each case runs twice, first with standard error going to a pipe, then to a terminal.
        // Status and message must be the same in both, and only the first may draw a box.
        for (const bool inTerminal : {false, true}) {
            SCOPED_TRACE(c.arguments.join(' ').toStdString() + (inTerminal ? " in a terminal" : ""));
            // Both runs write to the same path. Without this the terminal run would find the box
            // drawn by the run before it and fail.
            QFile::remove(shotPath());
            Terminal terminal;
            ASSERT_TRUE(terminal.opened());
            const Outcome run = runProgram(QStringList{"--screenshot", shotPath()} + c.arguments,
                                           inTerminal ? &terminal : nullptr);
            EXPECT_EQ(run.status, c.status);
            EXPECT_TRUE(run.errors.contains("gleanery-gui: error: ")) << run.errors.toStdString();
            EXPECT_TRUE(run.errors.contains(c.said)) << run.errors.toStdString();
            // Loading a file that does not exist gives a null image, so this also tells whether a
            // screenshot was written at all.
            const QImage shot(shotPath());
            if (inTerminal) {
                EXPECT_TRUE(shot.isNull());
                continue;
            }
            ASSERT_FALSE(shot.isNull());
            const QString shown = shot.text("Description");
            EXPECT_TRUE(shown.startsWith("The export dialog cannot open.\n\n")) << shown.toStdString();
            EXPECT_TRUE(shown.contains(c.said)) << shown.toStdString();
        }
    }
}

/// A file of the source tree, by its path there.
QString sourceFile(const char* path) {
    const char* root = std::getenv("GLEANERY_SOURCE_DIR");
    // Without the variable the path is taken from the current directory, which must then be the
    // root of the source tree.
    return QString::fromLocal8Bit(root != nullptr ? root : ".") + '/' + path;
}

// The help of --format names every format the plug-in offers, as the command line's does.
TEST(GuiHelpTest, TheFormatOptionNamesEveryFormatThePluginOffers) {
    const auto pluginPath = PluginLoader::defaultPluginPath();
    ASSERT_TRUE(pluginPath) << pluginPath.error().message;
    // Declared before the plug-in, which is given its address, so it is destroyed after it.
    TestSupport::TestImageSource photos;
    auto plugin = PluginLoader::open(*pluginPath, &photos);
    ASSERT_TRUE(plugin) << plugin.error().message;
    const auto settings = Settings::SettingsDriver::attach(**plugin);
    ASSERT_TRUE(settings) << settings.error().message;

    QProcess program;
    program.start(QCoreApplication::applicationDirPath() + "/gleanery-gui", {"--help"});
    program.waitForFinished(-1);
    ASSERT_EQ(program.exitCode(), 0);
    const std::string help = QString::fromUtf8(program.readAllStandardOutput()).toStdString();
    const std::size_t option = help.find("--format");
    ASSERT_NE(option, std::string::npos) << help;
    // Only the text from the option to the end of its line counts, so a format named elsewhere in
    // the help does not satisfy the check.
    const std::string optionLine = help.substr(option, help.find('\n', option) - option);
    const Settings::FormatList formats = (*settings)->formats();
    // With an empty list the loop below would check nothing and the test would pass.
    ASSERT_FALSE(formats.empty());
    for (const Settings::Format& format : formats) {
        EXPECT_NE(optionLine.find(format.extension), std::string::npos) << format.extension << ": " << optionLine;
    }
}

TEST(GuiDesktopEntryTest, TheEntryIsValidAndNamesTheProgramAndItsIcon) {
    const QString entry = sourceFile("Host/gui/desktop/gleanery-gui.desktop");
    QProcess validate;
    validate.start("desktop-file-validate", {entry});
    ASSERT_TRUE(validate.waitForFinished(-1)) << "desktop-file-validate is not installed (tools/setup installs it)";
    EXPECT_EQ(validate.exitCode(), 0);
    // The validator can print warnings and still exit with 0, so it must also have said nothing.
    EXPECT_EQ(validate.readAllStandardOutput() + validate.readAllStandardError(), QByteArray());

    const QSettings desktop(entry, QSettings::IniFormat);
    // %F is the desktop entry code for a list of files, so several photos opened together reach
    // one start of the program.
    EXPECT_EQ(desktop.value("Desktop Entry/Exec").toString(), "gleanery-gui %F");
    EXPECT_EQ(desktop.value("Desktop Entry/Icon").toString(), "gleanery-gui");

    // The icon is the entry's Icon name, and well-formed SVG.
    QFile icon(sourceFile("Host/gui/desktop/gleanery-gui.svg"));
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    QXmlStreamReader svg(&icon);
    ASSERT_TRUE(svg.readNextStartElement());
    EXPECT_EQ(svg.name(), QStringLiteral("svg"));
    EXPECT_EQ(svg.namespaceUri(), QStringLiteral("http://www.w3.org/2000/svg"));
    while (!svg.atEnd()) svg.readNext();
    // Errors further down the file show only once it has been read through. The loop above also
    // ends at the first error, as atEnd() is true from then on.
    EXPECT_FALSE(svg.hasError()) << svg.errorString().toStdString();
}

}  // namespace
