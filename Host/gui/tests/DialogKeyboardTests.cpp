// The export dialog from the keyboard: Tab through every control, and fields added, removed and
// moved with keys, all through the settings view's model.
#include "ExportDialogFixture.h"

namespace {

using namespace GuiTests;

// P Q R S T: the first five available fields, in label order.
const Rows kPQRST = {"Archived", "Comments", "Created", "Format", "Height"};

class DialogKeyboardTest : public ExportDialogTest {
protected:
    void chooseFirstFive() {
        QTest::mouseClick(widget<QPushButton>("clearAllButton"), Qt::LeftButton);
        clickRow(available(), 0);
        clickRow(available(), 4, Qt::ShiftModifier);
        QTest::mouseClick(copyClear(), Qt::LeftButton);
        ASSERT_EQ(shown(chosen()), kPQRST);
    }
    void selectChosen(const std::vector<int>& rows) {
        bool first = true;
        for (int row : rows) {
            clickRow(chosen(), row, first ? Qt::NoModifier : Qt::ControlModifier);
            first = false;
        }
    }
    /// The chosen table's selection as the model holds it.
    AppKit::IndexSet selectedInModel() const {
        return dynamic_cast<AppKit::TableView&>(view("willTable")).selectedRowIndexes();
    }
};

TEST_F(DialogKeyboardTest, TabLeavesTheTablesAndReachesEveryControlAndExport) {
    openWithPhotos(1);
    copyFields({kTitle});  // Export and the copy button are enabled now
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    available()->setFocus();
    const std::vector<QWidget*> expected = {
        copyClear(), widget<QPushButton>("copyAllButton"), widget<QPushButton>("clearAllButton"), chosen(),
        widget<QCheckBox>("headerCheck"), widget<QComboBox>("formatPopUp"),
        dialog->findChild<QCheckBox*>("recordedOnly"), dialog->findChild<QComboBox*>("keywordSeparator"),
        hostButton("cancel"), hostButton("export"),
    };
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << "after " << (&next - expected.data()) << " tabs and one";
    }
    // Back again, past every control in turn, to the available fields.
    for (std::size_t i = expected.size() - 1; i > 0; --i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), available());
}

TEST_F(DialogKeyboardTest, ReturnEnterAndDoubleClickOnAnAvailableFieldAddIt) {
    openWithPhotos(1);
    struct Case {
        const char* how;
        int row;
        std::function<void(TableMirror*, int)> act;
    };
    const Case cases[] = {
        {"Return", kTitle, [](TableMirror* table, int) { QTest::keyClick(table, Qt::Key_Return); }},
        {"keypad Enter", kPath,
         [](TableMirror* table, int) { QTest::keyClick(table, Qt::Key_Enter, Qt::KeypadModifier); }},
        {"double-click", kComments,
         [](TableMirror* table, int row) {
             QTest::mouseDClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                                table->visualRect(table->model()->index(row, 0)).center());
         }},
    };
    Rows expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        clickRow(available(), c.row);
        expected.push_back(shown(available())[static_cast<std::size_t>(c.row)]);
        c.act(available(), c.row);
        QCoreApplication::processEvents();
        EXPECT_EQ(shown(chosen()), expected);
        EXPECT_EQ(answers.prompts, 0);  // adding a field is no export
    }
    // Return on fields that are all chosen is the settings view's Return: it starts the export.
    answers.destination.reset();
    clickRow(available(), kTitle);
    QTest::keyClick(available(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.prompts, 1);
    EXPECT_EQ(shown(chosen()), expected);
}

TEST_F(DialogKeyboardTest, DeleteAndBackspaceRemoveTheSelectedChosenFields) {
    openWithPhotos(1);
    chooseFirstFive();
    selectChosen({0, 2});
    QTest::keyClick(chosen(), Qt::Key_Delete);
    EXPECT_EQ(shown(chosen()), (Rows{kPQRST[1], kPQRST[3], kPQRST[4]}));

    // The available table's selection changed last, so the button copies; Backspace still removes.
    selectChosen({1});
    clickRow(available(), kTitle);
    ASSERT_EQ(copyClear()->text(), "Copy");
    chosen()->setFocus();
    QTest::keyClick(chosen(), Qt::Key_Backspace);
    EXPECT_EQ(shown(chosen()), (Rows{kPQRST[1], kPQRST[4]}));

    // With nothing selected nothing goes.
    dynamic_cast<AppKit::TableView&>(view("willTable")).deselectAll(nullptr);
    QTest::keyClick(chosen(), Qt::Key_Delete);
    EXPECT_EQ(shown(chosen()), (Rows{kPQRST[1], kPQRST[4]}));
}

TEST_F(DialogKeyboardTest, AltUpAndAltDownMoveTheSelectedChosenFieldsOneRow) {
    openWithPhotos(1);
    const std::string& p = kPQRST[0];
    const std::string& q = kPQRST[1];
    const std::string& r = kPQRST[2];
    const std::string& s = kPQRST[3];
    const std::string& t = kPQRST[4];
    struct Case {
        std::vector<int> selected;
        Qt::Key key;
        Rows expected;
        AppKit::IndexSet selectedAfter;
    };
    const Case cases[] = {
        {{1, 2}, Qt::Key_Down, {p, s, q, r, t}, {2, 3}},
        {{1, 2}, Qt::Key_Up, {q, r, p, s, t}, {0, 1}},
        {{0}, Qt::Key_Up, {p, q, r, s, t}, {0}},    // the first stays first
        {{4}, Qt::Key_Down, {p, q, r, s, t}, {4}},  // the last stays last
        {{3}, Qt::Key_Down, {p, q, r, t, s}, {4}},
        {{1, 3}, Qt::Key_Up, {q, s, p, r, t}, {0, 1}},  // apart: they close up where the first goes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first selected " << c.selected[0] << (c.key == Qt::Key_Up ? " up" : " down"));
        chooseFirstFive();
        selectChosen(c.selected);
        QTest::keyClick(chosen(), c.key, Qt::AltModifier);
        EXPECT_EQ(shown(chosen()), c.expected);
        EXPECT_EQ(selectedInModel(), c.selectedAfter);
        EXPECT_EQ(selectedInQt(chosen()), c.selectedAfter);
    }
}

}  // namespace
