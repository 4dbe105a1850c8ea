// The export dialog around the real plug-in: the settings view as a user works it, and whole exports.
#include "ExportDialogFixture.h"
#include "Foundation/Log.h"
#include "ImageSource/RecordImageSource.h"

namespace {

using namespace GuiTests;

// Label order holds within one copy, not across the whole table. Copying Title and Path gives
// Path, Title. Copying Comments and Title then passes over Title, which is there already, and puts
// Comments after the existing rows rather than sorting it in among them.
TEST_F(ExportDialogTest, CopyFillsTheChosenTableInLabelOrderAndSkipsChosenFields) {
    openWithPhotos(1);
    copyFields({kTitle, kPath});
    EXPECT_EQ(shown(chosen()), (Rows{"Path", "Title"}));
    copyFields({kComments, kTitle});
    EXPECT_EQ(shown(chosen()), (Rows{"Path", "Title", "Comments"}));
}

TEST_F(ExportDialogTest, ClearRemovesTheSelectedRowsAndClearAllEmptiesTheList) {
    openWithPhotos(1);
    QTest::mouseClick(widget<QPushButton>("copyAllButton"), Qt::LeftButton);
    ASSERT_EQ(shown(chosen()).size(), 12u);
    // The constants are rows of the available table. They fit the chosen table here only because
    // Copy All has filled it in the same order: Archived is row 0 and Created row 2, so without
    // them Comments and Format lead the ten rows left.
    clickRow(chosen(), kArchived);
    clickRow(chosen(), kCreated, Qt::ControlModifier);
    QTest::mouseClick(copyClear(), Qt::LeftButton);
    const Rows left = shown(chosen());
    // This has to stop the test on failure, as the next check reads the first two rows by index.
    ASSERT_EQ(left.size(), 10u);
    EXPECT_EQ((Rows{left[0], left[1]}), (Rows{"Comments", "Format"}));
    QTest::mouseClick(widget<QPushButton>("clearAllButton"), Qt::LeftButton);
    EXPECT_TRUE(shown(chosen()).empty());
}

// One button serves both tables, so its label and its enabled state depend on which selection
// changed last. The steps lead it from no selection to the available table, then to the chosen
// one, and last to an emptied selection.
TEST_F(ExportDialogTest, TheCopyClearButtonFollowsTheLastChangedSelection) {
    openWithPhotos(1);
    QPushButton* button = copyClear();
    EXPECT_FALSE(button->isEnabled());
    clickRow(available(), kPath);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), "Copy");
    QTest::mouseClick(button, Qt::LeftButton);
    clickRow(chosen(), 0);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->text(), "Clear");
    clickRow(chosen(), 0, Qt::ControlModifier);  // the chosen table's selection is now empty
    EXPECT_FALSE(button->isEnabled());
    // An emptied selection disables the button but leaves its label alone. The chosen table's
    // selection was the last to change, so the label is still Clear.
    EXPECT_EQ(button->text(), "Clear");
}

// The test calls the models' mimeData and dropMimeData itself, the two calls Qt's item views make
// when a drag starts and ends. No mouse drag has to be simulated.
TEST_F(ExportDialogTest, DropsThroughTheMimePathCopyIntoTheChosenTable) {
    openWithPhotos(1);
    clickRow(available(), kTitle);
    clickRow(available(), kPath, Qt::ControlModifier);
    // The caller owns what mimeData returns, hence the unique_ptr. Title is clicked before Path,
    // yet the rows checked after the drop are in label order.
    std::unique_ptr<QMimeData> drag(available()->model()->mimeData(available()->selectionModel()->selectedRows()));
    ASSERT_NE(drag, nullptr);
    EXPECT_TRUE(drag->hasFormat("application/x-gleanery-exportkeypboardtype"));
    // Row -1 without a parent is how Qt reports a drop on no particular row, such as the empty
    // space below the last one.
    ASSERT_TRUE(chosen()->model()->dropMimeData(drag.get(), Qt::CopyAction, -1, 0, {}));
    EXPECT_EQ(shown(chosen()), (Rows{"Path", "Title"}));
    // The drop also selects what it added, rows 0 and 1. The drag back to the available table
    // below takes its rows from this selection.
    EXPECT_EQ(selectedInQt(chosen()), (AppKit::IndexSet{0, 1}));

    // Keys dragged back onto the available table stay chosen.
    std::unique_ptr<QMimeData> back(chosen()->model()->mimeData(chosen()->selectionModel()->selectedRows()));
    ASSERT_NE(back, nullptr);
    // False tells Qt that the drop was not taken. The check after it makes sure that the attempt
    // left the chosen rows as they were.
    EXPECT_FALSE(available()->model()->dropMimeData(back.get(), Qt::MoveAction, 0, 0, {}));
    EXPECT_EQ(shown(chosen()), (Rows{"Path", "Title"}));
}

TEST_F(ExportDialogTest, DropsThroughTheMimePathMoveWithinTheChosenTable) {
    openWithPhotos(1);
    // P Q R S T: the first five available fields, in label order.
    const Rows pqrst = {"Archived", "Comments", "Created", "Format", "Height"};
    const std::string& p = pqrst[0];
    const std::string& q = pqrst[1];
    const std::string& r = pqrst[2];
    const std::string& s = pqrst[3];
    const std::string& t = pqrst[4];
    struct Case {
        std::vector<int> dragged;
        int row;        // Qt's row, -1 with a parent
        int parentRow;  // a drop onto this row, -1 for none
        Rows expected;
        // Rows selected after the move, which are the places where the dragged rows landed.
        AppKit::IndexSet selected;
    };
    // Rows are counted as they stand before the move, so a block lands at the gap's row less the
    // number of dragged rows above that gap. Dragging 1 and 3 to row 4 has two above it and lands
    // at 4 - 2 = 2, filling rows 2 and 3. Dragging 0 to row 5 lands at 4. A drop onto row 1 means
    // the gap after it, row 2. The block 1 and 2 dropped at row 2 has one of its own rows above
    // the gap and lands at 1, where it was.
    const Case cases[] = {
        {{1, 3}, 4, -1, {p, r, q, s, t}, {2, 3}},  // Q and S above T
        {{3}, 1, -1, {p, s, q, r, t}, {1}},        // S above Q
        {{2}, -1, 1, {p, q, r, s, t}, {2}},        // R onto Q: after Q, where it was
        {{0}, 5, -1, {q, r, s, t, p}, {4}},        // P to the end
        {{1, 2}, 2, -1, {p, q, r, s, t}, {1, 2}},  // a block into a gap inside it
    };
    for (const Case& c : cases) {
        // Each case needs the table in its first order again, and the case before may have changed
        // it. The list is emptied and refilled with the first five fields, selected by a click on
        // row 0 and a Shift-click on row 4.
        QTest::mouseClick(widget<QPushButton>("clearAllButton"), Qt::LeftButton);
        clickRow(available(), 0);
        clickRow(available(), 4, Qt::ShiftModifier);
        QTest::mouseClick(copyClear(), Qt::LeftButton);
        ASSERT_EQ(shown(chosen()), pqrst);
        QModelIndexList indexes;
        bool first = true;
        for (int row : c.dragged) {
            // A plain click on the first row replaces whatever was selected before, and Ctrl adds
            // the others to it. The selection then equals the dragged rows, as it would in a drag
            // by hand.
            clickRow(chosen(), row, first ? Qt::NoModifier : Qt::ControlModifier);
            first = false;
            indexes << chosen()->model()->index(row, 0);
        }
        std::unique_ptr<QMimeData> drag(chosen()->model()->mimeData(indexes));
        ASSERT_NE(drag, nullptr);
        // Qt reports a drop between rows by its row number with no parent, and a drop onto a row
        // as row -1 with that row as parent. Each case uses one of the two forms.
        const QModelIndex parent = c.parentRow >= 0 ? chosen()->model()->index(c.parentRow, 0) : QModelIndex();
        EXPECT_TRUE(chosen()->model()->dropMimeData(drag.get(), Qt::MoveAction, c.row, 0, parent));
        EXPECT_EQ(shown(chosen()), c.expected) << "first dragged row " << c.dragged[0];
        EXPECT_EQ(selectedInQt(chosen()), c.selected) << "first dragged row " << c.dragged[0];
    }
}

TEST_F(ExportDialogTest, ReturnInTheSettingsViewStartsTheExportWithThePluginsProposal) {
    openWithPhotos(2);
    copyFields({kTitle});
    const std::filesystem::path destination = home.path() / "photos.csv";
    // The answer differs from the proposed Gleanery.csv, so the file read at the end shows that
    // the user's choice was used and not the proposal.
    answers.destination = QString::fromStdString(destination.string());
    QTest::keyClick(available(), Qt::Key_Return);
    EXPECT_EQ(answers.prompts, 0);  // the export starts once the key press is done
    // The queued start runs in this call, and so do the prompt and the whole run: the finished
    // file is read below without any further wait.
    QCoreApplication::processEvents();
    ASSERT_EQ(answers.prompts, 1);
    EXPECT_EQ(answers.promptDirectory.toStdString(), home.path().string());
    EXPECT_EQ(answers.promptSelection, QStringList{QString::fromStdString((home.path() / "Gleanery.csv").string())});
    ASSERT_FALSE(answers.promptFilters.isEmpty());
    EXPECT_EQ(answers.promptFilters[0], "CSV files (*.csv)");
    EXPECT_EQ(answers.promptSuffix, "csv");
    // Only Title was chosen and the header box was not ticked, so two photos give two lines of one
    // value each.
    EXPECT_EQ(TestSupport::readFile(destination), "\"Photo 1\"\n\"Photo 2\"\n");
}

TEST_F(ExportDialogTest, AFullExportWritesTheFileAndClosesTheDialog) {
    openWithPhotos(3);
    copyFields({kTitle, kPath});
    // The click goes near the left edge because a QCheckBox reacts only over its box and label.
    // The middle of a widget wider than its label can miss both.
    QTest::mouseClick(widget<QCheckBox>("headerCheck"), Qt::LeftButton, Qt::NoModifier, QPoint(8, 10));
    // A click that missed is caught here, instead of showing up later as a file without its header
    // line.
    ASSERT_TRUE(widget<QCheckBox>("headerCheck")->isChecked());
    chooseFormat("CSV (comma-separated values)");
    const std::filesystem::path destination = home.path() / "out.csv";
    answers.destination = QString::fromStdString(destination.string());
    clickExport();

    EXPECT_EQ(TestSupport::readFile(destination),
              "\"Path\",\"Title\"\n"
              "\"/photos/IMG_1.jpg\",\"Photo 1\"\n"
              "\"/photos/IMG_2.jpg\",\"Photo 2\"\n"
              "\"/photos/IMG_3.jpg\",\"Photo 3\"\n");
    // The outcome is dereferenced in the next lines, so the test cannot go on without one.
    ASSERT_TRUE(dialog->outcome());
    EXPECT_EQ(dialog->outcome()->destination, destination.string());
    EXPECT_EQ(dialog->outcome()->photoCount, 3);
    EXPECT_TRUE(dialog->failures().isEmpty());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->isVisible());
    // The sheet's mirror can still be looked up after the sheet has closed, so its visibility can
    // be checked. In the test of the cancelled prompt, where the sheet never opens, the same
    // lookup gives null.
    QtMirror::WindowMirror* sheet = dialog->mirror().mirrorOf(*loaded->interface().window("progressSheet"));
    ASSERT_NE(sheet, nullptr);  // it was shown
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(ExportDialogTest, TheSheetShowsTheRunsProgressWhileItGoesOn) {
    TestImageSource* source = openWithPhotos(10);
    copyFields({kTitle});
    answers.destination = QString::fromStdString((home.path() / "out.csv").string());
    int seen = 0;
    // The source hands each call to this hook while the run is going on, before clickExport has
    // returned. That makes it the place to look at the sheet in the middle of an export.
    source->onCall = [&](const std::string& call) {
        if (call != "imageTitleAtIndex(2)") return;  // the third of ten photos, being read
        // Without this count the test would pass even if the hook never met the call it waits for,
        // and none of the checks below had run.
        ++seen;
        EXPECT_TRUE(dialog->mirror().mirrorOf(*loaded->interface().window("progressSheet"))->isVisible());
        EXPECT_EQ(widget<QLabel>("statusText")->text(), "Reading photo metadata…");
        EXPECT_EQ(widget<QLabel>("progressText")->text(), "Photo 3 of 10");
        // The widget counts in kSteps rather than in the model's own units, so 5 of 20 stands at a
        // quarter of kSteps.
        EXPECT_EQ(widget<QProgressBar>("progressBar")->value(), QtMirror::ProgressMirror::kSteps / 4);  // 5 of 20
        EXPECT_FALSE(dialog->settingsWidget()->isEnabled());
    };
    clickExport();
    // The hook refers to locals of this test, which end before the fixture does, so it must not
    // stay installed. The other tests that set one clear it for the same reason.
    source->onCall = nullptr;
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(dialog->outcome());
}

TEST_F(ExportDialogTest, CancelInTheSheetClosesItAtOnceAndTheFileIsStillComplete) {
    TestImageSource* source = openWithPhotos(10);
    copyFields({kTitle});
    const std::filesystem::path destination = home.path() / "out.csv";
    answers.destination = QString::fromStdString(destination.string());
    // The click waits in Qt's queue; the run's first pump lets it through.
    answers.onSheet = [this](QtMirror::WindowMirror&) {
        QPushButton* cancel = widget<QPushButton>("cancelButton");
        QMetaObject::invokeMethod(cancel, [cancel] { cancel->click(); }, Qt::QueuedConnection);
    };
    bool closedMidRun = false;
    source->onCall = [&](const std::string& call) {
        // Both parts must hold at the sixth of ten photos: the export is still running and its
        // sheet is already hidden. A sheet that closed only with the end of the run would leave
        // this false.
        if (call == "imageTitleAtIndex(5)") closedMidRun = dialog->isExporting() && !loaded->interface().window("progressSheet")->isVisible();
    };
    clickExport();
    source->onCall = nullptr;
    EXPECT_TRUE(closedMidRun);
    std::string expected;
    // Cancel closes the sheet but does not stop the run, so all ten photos are expected in the
    // file, and the outcome is that of a completed export.
    for (int i = 1; i <= 10; ++i) expected += "\"Photo " + std::to_string(i) + "\"\n";
    EXPECT_EQ(TestSupport::readFile(destination), expected);
    EXPECT_TRUE(dialog->outcome());
}

TEST_F(ExportDialogTest, AFailedExportShowsWhatWasLoggedAndKeepsTheDialogOpen) {
    // The photos are built here, not by openWithPhotos, so that the title is already changed when
    // the dialog gets them.
    auto photos = std::make_unique<TestImageSource>(TestImageSource::withSamplePhotos(1));
    photos->photos[0].title = std::string("bell\x07") + "title";  // no XML file can hold U+0007
    open(std::move(photos));
    copyFields({kTitle});
    chooseFormat("XML property list");
    const std::filesystem::path destination = home.path() / "out.plist";
    answers.destination = QString::fromStdString(destination.string());
    clickExport();

    EXPECT_FALSE(std::filesystem::exists(destination));
    EXPECT_FALSE(dialog->failures().isEmpty());
    // One message is shown for the failed run, and it must name both the destination and the first
    // failure. The check stops the test, as the message is read by index next.
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].contains(QString::fromStdString(destination.string())));
    EXPECT_TRUE(answers.messages[0].contains(dialog->failures().first()));
    EXPECT_FALSE(dialog->outcome());
    EXPECT_TRUE(dialog->isVisible());
    // After a failure the settings can be used again, so the user can pick another format and
    // export once more from the same dialog.
    EXPECT_TRUE(dialog->settingsWidget()->isEnabled());
}

// The run's own report decides, not the log alone nor the file that was there before.
TEST_F(ExportDialogTest, AnExportThatWritesNothingIsNoSuccessWhenItsFailureIsNotLogged) {
    auto photos = std::make_unique<TestImageSource>(TestImageSource::withSamplePhotos(1));
    photos->photos[0].title = std::string("bell\x07") + "title";  // no XML file can hold U+0007
    // The plain pointer is taken before the source is moved into the dialog, because the hook is
    // set only after that.
    TestImageSource* source = photos.get();
    open(std::move(photos));
    copyFields({kTitle});
    chooseFormat("XML property list");
    const std::filesystem::path destination = home.path() / "kept.plist";
    answers.destination = QString::fromStdString(destination.string());
    // From the first photo on, a file is at the destination (made after the prompt, which would ask
    // to replace it) and the log goes nowhere, as when a plug-in does not log its failure.
    source->onCall = [&destination](const std::string& call) {
        if (call != "imageTitleAtIndex(0)") return;
        TestSupport::writeFile(destination, "what was there\n");
        Foundation::setLogSink([](std::string_view) {});
    };
    clickExport();
    source->onCall = nullptr;

    EXPECT_FALSE(dialog->outcome());
    EXPECT_TRUE(dialog->isVisible());
    // With the log silenced, this one line can only come from the run's own report of failure. It
    // must be the sole entry, or the joined text would differ.
    ASSERT_EQ(dialog->failures().join('\n').toStdString(),
              "Nothing written to " + destination.string() + ": the plist export failed");
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_TRUE(answers.messages[0].contains(dialog->failures().first())) << answers.messages[0].toStdString();
    // The failed run has left the older file as it was. A check that only asked whether a file
    // exists at the destination would have called this a success.
    EXPECT_EQ(TestSupport::readFile(destination), "what was there\n");
}

TEST_F(ExportDialogTest, CancellingThePromptExportsNothing) {
    openWithPhotos(1);
    copyFields({kTitle});
    // An empty destination stands for a user who dismisses the prompt.
    answers.destination.reset();
    clickExport();
    EXPECT_EQ(answers.prompts, 1);
    EXPECT_FALSE(dialog->outcome());
    EXPECT_TRUE(dialog->isVisible());
    // No mirror means the sheet was never shown: the export ended at the prompt and no run began.
    EXPECT_EQ(dialog->mirror().mirrorOf(*loaded->interface().window("progressSheet")), nullptr);
}

TEST_F(ExportDialogTest, ChosenFoldersBecomeThePhotosToExport) {
    std::vector<std::filesystem::path> asked;
    // The dialog opens without photos and with this function to load them. It records the paths it
    // is given, fails for /missing and answers other paths with two sample photos, so no folder is
    // read.
    open(nullptr, [&](const std::vector<std::filesystem::path>& paths)
                      -> Foundation::Result<std::unique_ptr<ExportHost::ExportImageSource>> {
        asked = paths;
        if (paths.front() == "/missing") return Foundation::failure("/missing: No such file or directory");
        // The pointer is turned into one to the base type first and the Result is made from that,
        // since C++ does not chain two user-defined conversions by itself.
        return std::unique_ptr<ExportHost::ExportImageSource>(
            std::make_unique<TestImageSource>(TestImageSource::withSamplePhotos(2)));
    });
    auto* count = dialog->findChild<QLabel*>("photoCount");
    EXPECT_EQ(count->text(), "No photos");
    EXPECT_NE(hostButton("choosePhotos"), nullptr);

    // A failed choice returns false, shows the reason in one message and leaves the count as it
    // was.
    EXPECT_FALSE(dialog->choosePhotos({"/missing"}));
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages[0], "/missing: No such file or directory");
    EXPECT_EQ(count->text(), "No photos");

    EXPECT_TRUE(dialog->choosePhotos({"/photos"}));
    EXPECT_EQ(asked, std::vector<std::filesystem::path>{"/photos"});
    EXPECT_EQ(count->text(), "2 photos");
    // The label alone would not prove that an export reads the new photos, so the host is asked
    // for its count as well.
    EXPECT_EQ(host.imageCount(), 2);
}

// Photos answered from records, as the folder and library sources answer them.
class RecordedPhotos final : public ImageSource::RecordImageSource {
public:
    explicit RecordedPhotos(std::vector<ImageSource::PhotoRecord> records) : mRecords(std::move(records)) {}

private:
    std::size_t recordCount() override { return mRecords.size(); }
    // The reference stays good as long as this object lives, since the records do not change after
    // construction. An index past the end throws from at() instead of reading outside the vector.
    const ImageSource::PhotoRecord& recordAt(std::uint32_t index) override { return mRecords.at(index); }

    std::vector<ImageSource::PhotoRecord> mRecords;
};

TEST_F(ExportDialogTest, TheHostsCheckBoxLeavesOutWhatPhotosDoNotRecordAndJsonGetsPathsAsText) {
    // The expected date ends in +00:00, which holds only if the zone of the machine running the
    // test plays no part.
    const ScopedEnvironment zone("TZ", "UTC");
    ImageSource::PhotoRecord untitled;  // named in Latin-1, with neither title nor date
    // The byte E9 is é in Latin-1, but followed by a dot it is not valid UTF-8. The file must
    // still hold the path as proper UTF-8 text, with a warning about it.
    untitled.path = "/photos/caf\xE9.jpg";
    untitled.fileModified = Foundation::Date(std::chrono::sys_days(std::chrono::year(2024) / 5 / 1));
    struct Case {
        bool recordedOnly;
        std::string written;
    };
    // With the box unticked the gaps are filled: the date comes from fileModified and the title
    // from the file name without its extension, café. With it ticked both stay empty. The path is
    // written the same way in both cases.
    const Case cases[] = {
        {false, R"({"CreatedDateKey":"2024-05-01T00:00:00+00:00","PathKey":"/photos/café.jpg","TitleKey":"café"})"},
        {true, R"({"CreatedDateKey":"","PathKey":"/photos/café.jpg","TitleKey":""})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recordedOnly);
        // Both passes export the same photo and expect exactly one detailed text, so what the
        // first pass left must be cleared before the second.
        host.clearWarnings();
        answers.detailedTexts.clear();
        open(std::make_unique<RecordedPhotos>(std::vector<ImageSource::PhotoRecord>{untitled}));
        auto* recordedOnly = dialog->findChild<QCheckBox*>("recordedOnly");
        ASSERT_NE(recordedOnly, nullptr);
        EXPECT_FALSE(recordedOnly->isChecked());
        if (c.recordedOnly) QTest::mouseClick(recordedOnly, Qt::LeftButton, Qt::NoModifier, QPoint(8, 10));
        EXPECT_EQ(recordedOnly->isChecked(), c.recordedOnly);
        copyFields({kCreated, kPath, kTitle});
        chooseFormat("JSON");
        const std::filesystem::path destination = home.path() / (c.recordedOnly ? "recorded.json" : "filled-in.json");
        answers.destination = QString::fromStdString(destination.string());
        clickExport();
        ASSERT_TRUE(dialog->outcome()) << dialog->failures().join('\n').toStdString();
        EXPECT_EQ(TestSupport::readFile(destination), "[\n" + c.written + "\n]\n");
        ASSERT_EQ(answers.detailedTexts.size(), 1);
        EXPECT_EQ(answers.detailedTexts[0],
                  "/photos/café.jpg: the path is not UTF-8; it is written with those bytes read as Latin-1");
    }
    // The next start shows the box as the last export left it, and exports so untouched.
    for (const Case& c : {cases[1], cases[0]}) {
        SCOPED_TRACE(c.recordedOnly);
        // Neither fields nor format are chosen in this loop. The same JSON comes out only if the
        // dialog has kept those too. The ticked case goes first because the loop above ended with
        // a ticked export.
        open(std::make_unique<RecordedPhotos>(std::vector<ImageSource::PhotoRecord>{untitled}));
        auto* recordedOnly = dialog->findChild<QCheckBox*>("recordedOnly");
        ASSERT_NE(recordedOnly, nullptr);
        EXPECT_EQ(recordedOnly->isChecked(), c.recordedOnly);
        // The names are new in each pass, so a file left by an earlier export cannot be taken for
        // this one's result.
        const std::filesystem::path destination = home.path() / (c.recordedOnly ? "again-recorded.json" : "again.json");
        answers.destination = QString::fromStdString(destination.string());
        clickExport();
        ASSERT_TRUE(dialog->outcome()) << dialog->failures().join('\n').toStdString();
        EXPECT_EQ(TestSupport::readFile(destination), "[\n" + c.written + "\n]\n");
        // Unticked now, so that the start after this one shows it unticked.
        if (c.recordedOnly) {
            QTest::mouseClick(recordedOnly, Qt::LeftButton, Qt::NoModifier, QPoint(8, 10));
            // The box is remembered as the last export left it, so unticking is followed by
            // another export before the next dialog opens.
            answers.destination = QString::fromStdString((home.path() / "unticked.json").string());
            clickExport();
            ASSERT_TRUE(dialog->outcome()) << dialog->failures().join('\n').toStdString();
        }
    }
}

}  // namespace
