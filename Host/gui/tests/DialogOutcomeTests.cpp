// The export dialog's own state and texts: Export waits for a field, what an export ends with, the
// dialog in German and French with nothing cut off, and tables that grow with the dialog.
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "ExportDialogFixture.h"
#include "host/HostTexts.h"

namespace {

using namespace GuiTests;

TEST_F(ExportDialogTest, ExportWaitsUntilAFieldIsChosen) {
    openWithPhotos(1);
    QPushButton* exportButton = hostButton("export");
    EXPECT_FALSE(exportButton->isEnabled());
    // Return in the settings view asks for an export too; it waits as well.
    QTest::keyClick(available(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.prompts, 0);

    copyFields({kTitle});
    EXPECT_TRUE(exportButton->isEnabled());
    QTest::mouseClick(widget<QPushButton>("clearAllButton"), Qt::LeftButton);
    EXPECT_FALSE(exportButton->isEnabled());
    QTest::mouseClick(widget<QPushButton>("copyAllButton"), Qt::LeftButton);
    EXPECT_TRUE(exportButton->isEnabled());
}

TEST_F(ExportDialogTest, AnExportWithWarningsSaysHowManyPhotosHadThemAndShowsThemAsDetails) {
    TestImageSource* source = openWithPhotos(3);
    copyFields({kTitle});
    answers.destination = QString::fromStdString((home.path() / "out.csv").string());
    // As the photo source does: a photo's warnings go out when it is first read.
    const QStringList warnings = {"/photos/IMG_1.jpg: the XMP packet is damaged",
                                  "/photos/IMG_1.jpg: the date is not a date",
                                  "/photos/IMG_3.jpg: unknown orientation 9"};
    source->onCall = [&](const std::string& call) {
        if (call == "imageTitleAtIndex(0)") {
            host.addWarning(warnings[0].toStdString());
            host.addWarning(warnings[1].toStdString());
        } else if (call == "imageTitleAtIndex(2)") {
            host.addWarning(warnings[2].toStdString());
        }
    };
    clickExport();
    source->onCall = nullptr;
    ASSERT_TRUE(dialog->outcome());
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0], "Exported 3 photos to “" + *answers.destination + "”.");
    EXPECT_EQ(answers.informativeTexts[0], "2 photos had warnings; see the details.");
    EXPECT_EQ(answers.detailedTexts[0], warnings.join('\n'));
}

TEST_F(ExportDialogTest, AnExportWithoutWarningsHasNoDetailsAndOffersTheFilesFolder) {
    openWithPhotos(1);
    copyFields({kTitle});
    std::vector<QUrl> opened;
    dialog->setFolderOpener([&](const QUrl& folder) {
        opened.push_back(folder);
        return true;
    });
    answers.destination = QString::fromStdString((home.path() / "out.csv").string());
    answers.buttonToClick = "showFolder";
    clickExport();
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0], "Exported 1 photo to “" + *answers.destination + "”.");
    EXPECT_TRUE(answers.informativeTexts[0].isEmpty());
    EXPECT_TRUE(answers.detailedTexts[0].isEmpty());
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl::fromLocalFile(QString::fromStdString(home.path().string()))});
    EXPECT_TRUE(dialog->outcome());
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(ExportDialogTest, WithoutAFileManagerShowInFolderSaysSoAndTheOutcomeStaysUntilOk) {
    openWithPhotos(1);
    copyFields({kTitle});
    int tries = 0;
    dialog->setFolderOpener([&](const QUrl&) {
        ++tries;
        return false;
    });
    answers.destination = QString::fromStdString((home.path() / "out.csv").string());
    answers.buttonToClick = "showFolder";
    clickExport();
    const QString exported = "Exported 1 photo to “" + *answers.destination + "”.";
    EXPECT_EQ(answers.messages,
              (QStringList{exported,
                           "The folder “" + QString::fromStdString(home.path().string()) +
                               "” cannot be shown: no file manager was found.",
                           exported}));
    EXPECT_EQ(answers.boxNames, (QStringList{"exportOutcome", "noFileManager", "exportOutcome"}));
    // The outcome is shown again without the button that cannot work; OK closes it.
    EXPECT_EQ(tries, 1);
    EXPECT_TRUE(dialog->outcome());
    EXPECT_FALSE(dialog->isVisible());
}

/// Every text-bearing control of the dialog, with a name for messages.
std::vector<std::pair<QString, QWidget*>> textControls(QWidget& dialog) {
    std::vector<std::pair<QString, QWidget*>> controls;
    for (auto* button : dialog.findChildren<QAbstractButton*>()) controls.emplace_back(button->text(), button);
    for (auto* label : dialog.findChildren<QLabel*>()) controls.emplace_back(label->text(), label);
    for (auto* popUp : dialog.findChildren<QComboBox*>()) controls.emplace_back(popUp->currentText(), popUp);
    return controls;
}

TEST_F(ExportDialogTest, InGermanAndFrenchTheHostSpeaksTheLanguageAndNothingIsCutOff) {
    struct Case {
        const char* language;
        QString exportTitle;
        QString cancelTitle;
        QString photos;
        std::string formatTitle;  // a format's title in the language, as the exporters give it
    };
    const Case cases[] = {
        {"de", "Exportieren", "Abbrechen", "2 Fotos", "CSV (kommagetrennte Werte)"},
        {"fr", "Exporter", "Annuler", "2 photos", "CSV (valeurs séparées par des virgules)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const TestSupport::ScopedEnvironment inLanguage{"LANGUAGE", c.language};
        openWithPhotos(2);
        EXPECT_EQ(hostButton("export")->text(), c.exportTitle);
        EXPECT_EQ(hostButton("cancel")->text(), c.cancelTitle);
        EXPECT_EQ(dialog->findChild<QLabel*>("photoCount")->text(), c.photos);
        // The exporters name themselves once a process, in the first test's language: the pop-up
        // gets the title in this language as an item of its own.
        dynamic_cast<AppKit::PopUpButton&>(view("formatPopUp")).addItemWithTitle(c.formatTitle);
        QCoreApplication::processEvents();
        // A pop-up's size hint is that of its longest item, so no item is cut off either.
        for (const auto& [text, control] : textControls(*dialog)) {
            if (!control->isVisible()) continue;
            EXPECT_GE(control->width(), control->sizeHint().width()) << text.toStdString();
            EXPECT_GE(control->height(), control->sizeHint().height()) << text.toStdString();
        }
        // The dialog's buttons still end where the chosen fields end, once the dialog has grown.
        QPushButton* exportButton = hostButton("export");
        const auto rightOf = [this](QWidget* widget) { return widget->mapTo(dialog.get(), QPoint(widget->width(), 0)).x(); };
        EXPECT_TRUE(QTest::qWaitFor([&] { return rightOf(exportButton) == rightOf(chosen()); }, 1000))
            << rightOf(exportButton) << " and " << rightOf(chosen());
        // What moved to make room overlaps nothing.
        const QList<QWidget*> controls = dialog->settingsWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QWidget* one : controls) {
            for (QWidget* other : controls) {
                if (one < other && one->isVisible() && other->isVisible()) {
                    EXPECT_FALSE(one->geometry().intersects(other->geometry()))
                        << one->metaObject()->className() << " and " << other->metaObject()->className();
                }
            }
        }
    }
}

TEST_F(ExportDialogTest, QtsOwnDialogsSpeakTheHostsLanguage) {
    const QLocale before;
    const TestSupport::ScopedEnvironment inLanguage{"LANGUAGE", "de"};
    EXPECT_EQ(GuiHost::hostLanguage(), "de");
    QTranslator* translator = GuiHost::installQtTranslations(*qApp);
    ASSERT_NE(translator, nullptr) << "no qtbase_de in " << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
    EXPECT_EQ(QLocale().toString(20000), "20.000");
    QCoreApplication::removeTranslator(translator);
    delete translator;
    QLocale::setDefault(before);
}

TEST_F(ExportDialogTest, TheDialogGrowsWithItsTablesAndKeepsItsControlsSize) {
    openWithPhotos(1);
    const QSize start = dialog->size();
    const QRect availableBefore = available()->geometry();
    const QRect chosenBefore = chosen()->geometry();
    const QSize buttonBefore = copyClear()->size();
    dialog->resize(start + QSize(200, 150));
    QCoreApplication::processEvents();
    ASSERT_EQ(dialog->size(), start + QSize(200, 150));
    EXPECT_EQ(available()->width() + chosen()->width(), availableBefore.width() + chosenBefore.width() + 200);
    EXPECT_EQ(available()->height(), availableBefore.height() + 150);
    EXPECT_EQ(chosen()->height(), chosenBefore.height() + 150);
    EXPECT_EQ(copyClear()->size(), buttonBefore);
    EXPECT_GT(copyClear()->x(), available()->geometry().right());
    EXPECT_LT(copyClear()->geometry().right(), chosen()->x());
    // It shrinks back no further than it needs.
    dialog->resize(100, 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->size(), start);
}

}  // namespace
