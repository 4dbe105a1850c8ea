// What the dialog takes from the user beyond the settings view: the format a typed file name asks
// for, and the choice of the last export, shown again on the next start.
#include "ExportDialogFixture.h"

namespace {

using namespace GuiTests;

// These titles are compared with the pop-up's text, so they must match it letter for letter in
// English, the language the fixture sets.
constexpr const char* kCsv = "CSV (comma-separated values)";
constexpr const char* kJson = "JSON";
constexpr const char* kText = "Tab-separated text";
// One sample photo with only its title chosen. JSON names the field by its key, TitleKey, not by
// the label Title.
constexpr const char* kJsonWritten = "[\n{\"TitleKey\":\"Photo 1\"}\n]\n";

class DialogChoiceTest : public ExportDialogTest {
protected:
    QString formatShown() const { return widget<QComboBox>("formatPopUp")->currentText(); }
    QCheckBox* headerBox() const { return widget<QCheckBox>("headerCheck"); }
    // Found by object name among the dialog's children, not through a view of the plug-in as
    // widget() does.
    QComboBox* separatorChoice() const { return dialog->findChild<QComboBox*>("keywordSeparator"); }
    QStringList separatorsOffered() const {
        QStringList names;
        for (int i = 0; i < separatorChoice()->count(); ++i) names << separatorChoice()->itemText(i);
        return names;
    }
    /// Picks the keyword separator named name, with the keyboard as a user would.
    void chooseSeparator(const QString& name) {
        QComboBox* choice = separatorChoice();
        // Home goes to the first item, so the Down keys pass every item whatever was chosen
        // before. If name is not offered, the loop stops after count() keys and the assertion
        // fails.
        QTest::keyClick(choice, Qt::Key_Home);
        for (int i = 0; i < choice->count() && choice->currentText() != name; ++i) QTest::keyClick(choice, Qt::Key_Down);
        ASSERT_EQ(choice->currentText(), name);
    }
    /// Exports the sample photo's keywords (beach, summer) as CSV to name; what the file holds.
    std::string exportKeywords(const char* name) {
        const std::filesystem::path destination = home / name;
        // The prompt would ask before replacing it.
        std::filesystem::remove(destination);
        answers.destination = QString::fromStdString(destination.string());
        clickExport();
        EXPECT_TRUE(dialog->outcome()) << dialog->failures().join('\n').toStdString();
        // A missing file reads as empty text, so the caller's comparison fails instead of the
        // read.
        return TestSupport::readFile(destination).value_or("");
    }
    void tickHeader() {
        // Clicks near the left edge, where the box is; by default QTest clicks the widget's
        // middle, which can lie beyond the label. The click toggles, so the header must be off
        // before.
        QTest::mouseClick(headerBox(), Qt::LeftButton, Qt::NoModifier, QPoint(8, 10));
        ASSERT_TRUE(headerBox()->isChecked());
    }
};

TEST_F(DialogChoiceTest, TheTypedExtensionPicksTheFormatAndANameWithoutOneIsAskedAbout) {
    struct Case {
        const char* picked;  // in the pop-up before Export
        const char* name;    // typed in the prompt
        const char* answer;  // the button clicked in the question, if one is asked
        const char* written;  // none: nothing
        const char* shown;    // the pop-up afterwards
    };
    const Case cases[] = {
        {kCsv, "photos.json", nullptr, kJsonWritten, kJson},
        {kJson, "photos.CSV", nullptr, "\"Photo 1\"\n", kCsv},
        {kCsv, "photos.tsv", nullptr, "Photo 1\n", kText},
        {kJson, "photos.json", nullptr, kJsonWritten, kJson},
        {kCsv, "photos.dat", "exportAnyway", "\"Photo 1\"\n", kCsv},
        {kJson, "photos.dat", "cancelExport", nullptr, kJson},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picked) + " and " + c.name);
        // Must go before the dialog opens, or the last case's export would be remembered and Title
        // would already be chosen.
        std::filesystem::remove(settingsFile());
        openWithPhotos(1);
        copyFields({kTitle});
        chooseFormat(c.picked);
        const std::filesystem::path destination = home / c.name;
        // Names come twice: the file the fifth case writes as photos.dat would make the sixth,
        // which expects none, fail.
        std::filesystem::remove(destination);
        // Also clears buttonToClick, so the button is set only after this.
        answers.forget();
        answers.destination = QString::fromStdString(destination.string());
        if (c.answer != nullptr) answers.buttonToClick = c.answer;
        clickExport();
        EXPECT_EQ(formatShown(), c.shown);
        if (c.answer != nullptr) {
            // Stops here if no question came, because first() needs a list that is not empty.
            ASSERT_FALSE(answers.messages.isEmpty());
            EXPECT_EQ(answers.boxNames.first(), "unknownExtension");
            EXPECT_EQ(answers.messages.first(), QString("“") + c.name +
                                                    "” does not end in the extension of a format: .csv, .json, "
                                                    ".txt, .html, .plist.");
            EXPECT_EQ(answers.informativeTexts.first(), QString("Export it as ") + c.picked + " all the same?");
        } else {
            // Looks for this one box only, since a finished export shows a message box of its own.
            EXPECT_FALSE(answers.boxNames.contains("unknownExtension"));
        }
        if (c.written != nullptr) {
            EXPECT_EQ(TestSupport::readFile(destination), std::string(c.written));
            EXPECT_TRUE(dialog->outcome());
        } else {
            // Cancelling the question leaves no file and no outcome, and the dialog stays open for
            // another try.
            EXPECT_FALSE(std::filesystem::exists(destination));
            EXPECT_FALSE(dialog->outcome());
            EXPECT_TRUE(dialog->isVisible());
        }
    }
}

TEST_F(DialogChoiceTest, ASecondStartShowsTheLastExportsFieldsInTheirOrderItsHeaderAndFormat) {
    openWithPhotos(2);
    // Chosen one by one, so that the order is not the table's.
    copyFields({kTitle});
    copyFields({kPath});
    copyFields({kCreated});
    // The available table would give Created, Path, Title (rows 2, 7, 10), so this order can only
    // come from the order of choosing.
    ASSERT_EQ(shown(chosen()), (Rows{"Title", "Path", "Created"}));
    tickHeader();
    chooseFormat(kCsv);
    // The format the name asks for is the one remembered.
    answers.destination = QString::fromStdString((home / "photos.json").string());
    clickExport();
    ASSERT_TRUE(dialog->outcome());
    EXPECT_TRUE(std::filesystem::is_regular_file(settingsFile()));

    openWithPhotos(2);
    EXPECT_EQ(shown(chosen()), (Rows{"Title", "Path", "Created"}));
    EXPECT_TRUE(headerBox()->isChecked());
    EXPECT_EQ(formatShown(), kJson);
    // Remembered fields count as chosen: Export is ready without a click in the tables.
    EXPECT_TRUE(hostButton("export")->isEnabled());

    // A start that exports nothing leaves the remembered choice as it was.
    QTest::mouseClick(widget<QPushButton>("clearAllButton"), Qt::LeftButton);
    // Opening again destroys the dialog whose list was just cleared, so this also shows that
    // closing it saves nothing.
    openWithPhotos(2);
    EXPECT_EQ(shown(chosen()), (Rows{"Title", "Path", "Created"}));
}

// The available fields sort Keywords between Height and Modified.
constexpr int kKeywords = 5;

TEST_F(DialogChoiceTest, TheKeywordSeparatorChosenJoinsTheKeywordsAndTheNextStartShowsItAgain) {
    struct Case {
        const char* name;
        std::string written;
    };
    const Case cases[] = {
        {"Semicolon and space (; )", "\"beach; summer\"\n"},
        {"Comma and space (, )", "\"beach, summer\"\n"},
        {"Tab", "\"beach\tsummer\"\n"},
        {"One space", "\"beach summer\"\n"},
    };
    openWithPhotos(1);
    EXPECT_EQ(separatorsOffered(),
              (QStringList{"One space", "Semicolon and space (; )", "Comma and space (, )", "Tab"}));
    // Without a remembered one, the plug-in's own.
    EXPECT_EQ(separatorChoice()->currentText(), "One space");
    // Copied only once: each later start brings Keywords back from the export before it.
    copyFields({kKeywords});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chooseSeparator(c.name);
        EXPECT_EQ(exportKeywords("chosen.csv"), c.written);

        // A new dialog on the same settings file; the separator it shows can only come from there.
        openWithPhotos(1);
        EXPECT_EQ(separatorChoice()->currentText(), c.name);
        // As remembered, untouched, it reaches the plug-in too.
        EXPECT_EQ(exportKeywords("remembered.csv"), c.written);
        // A finished export closes the dialog, so the next case needs a new one.
        openWithPhotos(1);
    }
}

TEST_F(DialogChoiceTest, ARememberedSeparatorThatIsNotOfferedOrCannotBeUsedGivesOneSpace) {
    const std::pair<QString, const char*> cases[] = {
        {"\t", "Tab"}, {"; ", "Semicolon and space (; )"}, {" | ", "One space"}, {"\n", "One space"}, {"", "One space"},
    };
    for (const auto& [kept, shown] : cases) {
        SCOPED_TRACE(kept.toStdString());
        {
            // The inner scope matters: QSettings writes its changes to the file at the latest when
            // destroyed, which must happen before the dialog reads it. clear() drops the last
            // case's value.
            QSettings settings(QString::fromStdString(settingsFile().string()), QSettings::IniFormat);
            settings.clear();
            // The separator itself is kept, not its label: "; " is shown as "Semicolon and space
            // (; )".
            settings.setValue("Export/KeywordSeparator", kept);
        }
        openWithPhotos(1);
        EXPECT_EQ(separatorChoice()->currentText(), shown);
        // Falling back to one space is silent. The messages are not cleared between cases, so one
        // from an earlier case would show up here too.
        EXPECT_TRUE(answers.messages.isEmpty());
    }
}

TEST_F(DialogChoiceTest, WhatThePluginNoLongerOffersIsLeftOutWithoutAWord) {
    struct Case {
        QStringList fields;
        QString format;
        Rows shownFields;
        const char* shownFormat;
    };
    // Fields and format are judged apart. The first case drops VanishedKey, keeps Title before
    // Path and falls back from docx to CSV; the second loses its only field but still shows the
    // txt format.
    const Case cases[] = {
        {{"TitleKey", "VanishedKey", "PathKey"}, "docx", {"Title", "Path"}, kCsv},
        {{"VanishedKey"}, "txt", {}, kText},
        {{}, "", {}, kCsv},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields.join(',').toStdString() + " as " + c.format.toStdString());
        {
            QSettings kept(QString::fromStdString(settingsFile().string()), QSettings::IniFormat);
            kept.clear();
            // Empty values are not written, so the last case starts with neither key in the file,
            // like a first start.
            if (!c.fields.isEmpty()) kept.setValue("Export/Fields", c.fields);
            if (!c.format.isEmpty()) kept.setValue("Export/Format", c.format);
        }
        answers.forget();
        openWithPhotos(1);
        EXPECT_EQ(shown(chosen()), c.shownFields);
        EXPECT_EQ(formatShown(), c.shownFormat);
        // No case writes a header choice, and without one the box is off.
        EXPECT_FALSE(headerBox()->isChecked());
        EXPECT_TRUE(answers.messages.isEmpty());
    }
}

}  // namespace
