// Table mirrors: rows and selection both ways, and drags through the Qt model's mime-data path.
#include <gtest/gtest.h>

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QTest>
#include <memory>

#include "AppKit/TableView.h"
#include "Foundation/PropertyList.h"
#include "GuiTestSupport.h"
#include "mirror/Mirror.h"
#include "mirror/TableMirror.h"

namespace {

using AppKit::TableViewDropOperation;
using GuiTests::ListDataSource;

/// Two tables as the settings view has them: one that offers copy and link, one that offers move.
class TableMirrorTest : public ::testing::Test {
protected:
    // The two masks share no operation, so a test that finds one in a drop or a drag action can
    // tell which table it was taken from.
    TableMirrorTest() : source(AppKit::kDragOperationCopy | AppKit::kDragOperationLink),
                        target(AppKit::kDragOperationMove | AppKit::kDragOperationDelete) {
        sourceRows.rows = {"Comments", "Created", "Height", "Path", "Title"};
        targetRows.rows = {"P", "Q", "R", "S", "T"};
        setUp(source, sourceRows, "Available", {0, 0, 150, 200});
        setUp(target, targetRows, "Export", {160, 0, 150, 200});
        root.setFrame({0, 0, 320, 210});
        root.addSubview(&source);
        root.addSubview(&target);
        // The mirror is built once data sources, columns and frames are in place, and the widget
        // is shown because the tests click at row rectangles, which need a laid-out view. The two
        // table pointers are looked up in the finished tree and belong to it.
        widget.reset(mirror.build(root, nullptr));
        widget->show();
        sourceWidget = GuiTests::mirrorWidget<QtMirror::TableMirror>(mirror, source);
        targetWidget = GuiTests::mirrorWidget<QtMirror::TableMirror>(mirror, target);
    }

    // The same object serves as data source and as delegate, so one ListDataSource records the
    // rows written, the drops and the selection changes of its table.
    static void setUp(AppKit::TableView& table, ListDataSource& rows, const char* title, AppKit::Rect frame) {
        auto column = std::make_unique<AppKit::TableColumn>();
        column->setTitle(title);
        table.addTableColumn(std::move(column));
        table.setFrame(frame);
        table.registerForDraggedTypes({ListDataSource::kType});
        table.setDataSource(&rows);
        table.setDelegate(&rows);
    }

    /// The texts the Qt table shows, row by row.
    static std::vector<std::string> shown(const QtMirror::TableMirror& table) {
        // Reads through the Qt model instead of the AppKit table, so a match shows that the rows
        // have reached the mirror.
        std::vector<std::string> texts;
        for (int row = 0; row < table.model()->rowCount(); ++row) {
            texts.push_back(table.model()->index(row, 0).data().toString().toStdString());
        }
        return texts;
    }

    /// The rows the Qt table has selected.
    static AppKit::IndexSet selectedInQt(const QtMirror::TableMirror& table) {
        // Qt gives the selected rows in no promised order. Collecting them in an index set lets
        // them be compared with the model's selection whatever the order of clicks.
        AppKit::IndexSet rows;
        for (const QModelIndex& index : table.selectionModel()->selectedRows()) rows.insert(index.row());
        return rows;
    }

    /// Brings a drag into table's viewport at point, as Qt does before any move or drop there.
    static void enter(QtMirror::TableMirror& table, const QMimeData& data, QPoint point, Qt::DropActions actions) {
        // Sent to the viewport, where Qt delivers drags over an item view. The assertion leaves
        // this helper alone and not the calling test, which goes on after a failed enter.
        QDragEnterEvent enter(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(table.viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted());
    }

    /// A drag of rows out of table's Qt model, as Qt begins one.
    static std::unique_ptr<QMimeData> dragOf(QtMirror::TableMirror& table, std::initializer_list<int> rows) {
        QModelIndexList indexes;
        for (int row : rows) indexes << table.model()->index(row, 0);
        // mimeData hands its result to the caller, hence the unique_ptr, which is null when the
        // data source refuses the drag. The call also has the source write its rows, so it adds an
        // entry to that source's written list.
        return std::unique_ptr<QMimeData>(table.model()->mimeData(indexes));
    }

    // The order of these members counts, since they are destroyed from last to first: the widgets
    // go before the mirror, the mirror before the views, and the tables before the row lists they
    // point to.
    ListDataSource sourceRows;
    ListDataSource targetRows;
    GuiTests::OperationsTable source;
    GuiTests::OperationsTable target;
    AppKit::View root;
    QtMirror::Mirror mirror;
    std::unique_ptr<QWidget> widget;
    QtMirror::TableMirror* sourceWidget = nullptr;
    QtMirror::TableMirror* targetWidget = nullptr;
};

TEST_F(TableMirrorTest, ShowsTheDataSourcesRowsAndFollowsReloads) {
    EXPECT_EQ(shown(*targetWidget), (std::vector<std::string>{"P", "Q", "R", "S", "T"}));
    EXPECT_EQ(targetWidget->model()->headerData(0, Qt::Horizontal).toString(), "Export");
    // Changing the list tells nobody; the reload is what makes the mirror read it again. Going
    // from five rows to two in another order, and then to none, covers rows that move as well as
    // rows that vanish.
    targetRows.rows = {"T", "P"};
    target.reloadData();
    EXPECT_EQ(shown(*targetWidget), (std::vector<std::string>{"T", "P"}));
    targetRows.rows.clear();
    target.reloadData();
    EXPECT_EQ(targetWidget->model()->rowCount(), 0);
}

TEST_F(TableMirrorTest, UserSelectionGoesToTheModelWhichTellsItsDelegate) {
    const QRect row1 = targetWidget->visualRect(targetWidget->model()->index(1, 0));
    QTest::mouseClick(targetWidget->viewport(), Qt::LeftButton, Qt::NoModifier, row1.center());
    EXPECT_EQ(target.selectedRowIndexes(), (AppKit::IndexSet{1}));
    EXPECT_EQ(targetRows.selectionChanges, 1);

    const QRect row3 = targetWidget->visualRect(targetWidget->model()->index(3, 0));
    // Control adds row 3 to the selection instead of replacing row 1. The delegate hears once for
    // each click, so the count goes from 1 to 2.
    QTest::mouseClick(targetWidget->viewport(), Qt::LeftButton, Qt::ControlModifier, row3.center());
    EXPECT_EQ(target.selectedRowIndexes(), (AppKit::IndexSet{1, 3}));
    EXPECT_EQ(targetRows.selectionChanges, 2);
    EXPECT_TRUE(source.selectedRowIndexes().empty());
}

TEST_F(TableMirrorTest, ModelSelectionAppearsInTheWidgetWithoutEchoingBack) {
    // The mirror has to set the Qt selection without taking the resulting signal for a user's
    // click. If it passed that back to the model as a new change, the count below could exceed 1.
    target.selectRowIndexes({0, 4}, false);
    EXPECT_EQ(selectedInQt(*targetWidget), (AppKit::IndexSet{0, 4}));
    EXPECT_EQ(targetRows.selectionChanges, 1);  // the model's own notification, nothing more
    targetRows.rows = {"P", "Q"};
    target.reloadData();  // row 4 is gone from the model's selection, and so from the widget's
    EXPECT_EQ(selectedInQt(*targetWidget), (AppKit::IndexSet{0}));
}

TEST_F(TableMirrorTest, VerticalMotionBeginsADragOnlyWhereTheModelTableAllowsIt) {
    // Refused drags end at once, so a drag that should not begin shows as a written row list.
    sourceRows.refuseDrags = true;
    struct Case {
        bool verticalMotionCanBeginDrag;
        std::size_t dragsBegun;
        AppKit::IndexSet selected;
    };
    // The same motion from row 0 to row 3 is read in two ways. Without vertical drags it selects
    // rows 0 to 3 and writes nothing; with them it writes one row list, and the selection stays at
    // the row pressed.
    const Case cases[] = {
        {false, 0, {0, 1, 2, 3}},  // the motion extends the selection
        {true, 1, {0}},
    };
    for (const Case& c : cases) {
        // Both rounds share one table, so the selection and the written rows of the first must go,
        // or the second would count them as its own.
        source.deselectAll(nullptr);
        sourceRows.written.clear();
        source.setVerticalMotionCanBeginDrag(c.verticalMotionCanBeginDrag);
        auto center = [&](int row) { return sourceWidget->visualRect(sourceWidget->model()->index(row, 0)).center(); };
        QTest::mousePress(sourceWidget->viewport(), Qt::LeftButton, Qt::NoModifier, center(0));
        // The motion takes two moves, the second still with the button down. In the dragging case
        // the written list must nevertheless hold one entry, so the second move may not begin
        // another drag.
        QTest::mouseMove(sourceWidget->viewport(), center(1));
        QTest::mouseMove(sourceWidget->viewport(), center(3));
        QTest::mouseRelease(sourceWidget->viewport(), Qt::LeftButton, Qt::NoModifier, center(3));
        EXPECT_EQ(sourceRows.written.size(), c.dragsBegun) << c.verticalMotionCanBeginDrag;
        EXPECT_EQ(source.selectedRowIndexes(), c.selected) << c.verticalMotionCanBeginDrag;
    }
}

TEST_F(TableMirrorTest, DragCarriesThePasteboardUnderItsMimeType) {
    source.selectRowIndexes({1, 3}, false);
    // The indexes are handed over as 3, 1, while the data source is expected to be asked for 1, 3:
    // the rows go to the pasteboard in ascending order, not in the order Qt lists them.
    std::unique_ptr<QMimeData> data = dragOf(*sourceWidget, {3, 1});
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(sourceRows.written, (std::vector<std::vector<std::int32_t>>{{1, 3}}));
    const QString type = QtMirror::mimeTypeForPasteboardType(ListDataSource::kType);
    EXPECT_EQ(type, "application/x-gleanery-testrowspboardtype");
    ASSERT_TRUE(data->hasFormat(type));
    // Kept in a variable because the string_view below does not own its bytes. The length is
    // passed along with the pointer, so the property list need not end in a zero byte.
    const QByteArray bytes = data->data(type);
    std::string error;
    const auto plist = Foundation::propertyListFromData(std::string_view(bytes.constData(), bytes.size()), &error);
    ASSERT_TRUE(plist) << error;
    EXPECT_EQ(*plist, Foundation::Value(Foundation::Value::List{std::int32_t{1}, std::int32_t{3}}));
    EXPECT_EQ(sourceWidget->model()->mimeTypes(), QStringList{type});
}

TEST_F(TableMirrorTest, ARefusedDragGivesNoMimeData) {
    sourceRows.refuseDrags = true;
    EXPECT_EQ(dragOf(*sourceWidget, {0}), nullptr);
    // The refusal comes from the data source, not from the mirror: it was asked once to write the
    // rows and declined.
    EXPECT_EQ(sourceRows.written.size(), 1u);
}

TEST_F(TableMirrorTest, DragActionsAreWhatTheSourceTableOffers) {
    EXPECT_EQ(sourceWidget->model()->supportedDragActions(), Qt::CopyAction | Qt::LinkAction);
    // Move and delete together become a single MoveAction, since Qt has no drop action for
    // deleting.
    EXPECT_EQ(targetWidget->model()->supportedDragActions(), Qt::DropActions(Qt::MoveAction));
}

TEST_F(TableMirrorTest, QtDropPlacesBecomeTheModelsProposals) {
    struct Case {
        int row;
        int parentRow;  // -1: no parent
        ListDataSource::Drop proposed;
        ListDataSource::Drop dropped;  // after the data source moved drops onto a row
    };
    // Qt names a place by row and parent: a row without parent lies above that row, -1 with a
    // parent lies on the parent, and -1 without one is the empty space, here above row 5, the end
    // of five rows. The drop on row 1 is proposed as such, and the data source then moves it to
    // above row 2.
    const Case cases[] = {
        {2, -1, {2, TableViewDropOperation::Above}, {2, TableViewDropOperation::Above}},
        {-1, 1, {1, TableViewDropOperation::On}, {2, TableViewDropOperation::Above}},
        {-1, -1, {5, TableViewDropOperation::Above}, {5, TableViewDropOperation::Above}},
        {0, -1, {0, TableViewDropOperation::Above}, {0, TableViewDropOperation::Above}},
    };
    for (const Case& c : cases) {
        targetRows.proposals.clear();
        targetRows.drops.clear();
        std::unique_ptr<QMimeData> data = dragOf(*sourceWidget, {0});
        ASSERT_NE(data, nullptr);
        const QModelIndex parent = c.parentRow >= 0 ? targetWidget->model()->index(c.parentRow, 0) : QModelIndex();
        EXPECT_TRUE(targetWidget->model()->canDropMimeData(data.get(), Qt::CopyAction, c.row, 0, parent));
        ASSERT_FALSE(targetRows.proposals.empty());
        // The last proposal is compared, not their number, so the mirror may ask the data source
        // more than once about the same place.
        EXPECT_EQ(targetRows.proposals.back(), c.proposed) << "row " << c.row << " parent " << c.parentRow;
        EXPECT_TRUE(targetWidget->model()->dropMimeData(data.get(), Qt::CopyAction, c.row, 0, parent));
        ASSERT_EQ(targetRows.drops.size(), 1u);
        EXPECT_EQ(targetRows.drops[0], c.dropped) << "row " << c.row << " parent " << c.parentRow;
        // The data source is given the dragging table's whole mask, copy and link, although Qt
        // passed only CopyAction. A mask from the receiving table would show move and delete.
        EXPECT_EQ(targetRows.dropMasks[0], AppKit::kDragOperationCopy | AppKit::kDragOperationLink);
    }
}

TEST_F(TableMirrorTest, DropsTheModelRefusesOrThatCameFromElsewhereDoNothing) {
    targetRows.answer = AppKit::kDragOperationNone;
    std::unique_ptr<QMimeData> data = dragOf(*sourceWidget, {0});
    EXPECT_FALSE(targetWidget->model()->canDropMimeData(data.get(), Qt::CopyAction, 1, 0, {}));
    // The drop is refused on its own account too, and does not count on Qt having asked
    // canDropMimeData first.
    EXPECT_FALSE(targetWidget->model()->dropMimeData(data.get(), Qt::CopyAction, 1, 0, {}));

    // The same bytes from outside the application carry no drag of ours.
    QMimeData foreign;
    const QString type = QtMirror::mimeTypeForPasteboardType(ListDataSource::kType);
    foreign.setData(type, data->data(type));
    // The data source would now accept, so a refusal can only come from the mirror. The empty
    // proposals below show that it was not even asked.
    targetRows.answer = AppKit::kDragOperationCopy;
    targetRows.proposals.clear();
    EXPECT_FALSE(targetWidget->model()->dropMimeData(&foreign, Qt::CopyAction, 1, 0, {}));
    EXPECT_TRUE(targetRows.proposals.empty());
    EXPECT_TRUE(targetRows.drops.empty());
}

TEST_F(TableMirrorTest, PointsInTheViewportBecomeDropPlaces) {
    const QRect row1 = targetWidget->visualRect(targetWidget->model()->index(1, 0));
    const int x = row1.center().x();
    const QRect lastRow = targetWidget->visualRect(targetWidget->model()->index(4, 0));
    struct Case {
        QPoint point;
        int row;
        int parentRow;
    };
    // The points near the edges lie one pixel inside row 1, as QRect's bottom() is still part of
    // the row. So the lower edge of row 1 gives row 2 although the point is not in row 2 yet, and
    // the middle gives row 1 as parent.
    const Case cases[] = {
        {{x, row1.top() + 1}, 1, -1},                // upper edge: above it
        {{x, row1.center().y()}, -1, 1},             // middle: onto it
        {{x, row1.bottom() - 1}, 2, -1},             // lower edge: above the next
        {{x, lastRow.bottom() + 20}, -1, -1},        // below the rows: the end
    };
    for (const Case& c : cases) {
        const auto [row, parent] = targetWidget->dropPlaceAt(c.point);
        EXPECT_EQ(row, c.row) << "y " << c.point.y();
        EXPECT_EQ(parent.isValid() ? parent.row() : -1, c.parentRow) << "y " << c.point.y();
    }
}

TEST_F(TableMirrorTest, DragOverTheTableShowsWhereTheModelPutsTheDrop) {
    // The drag comes from the table it is dropped on, as when rows are reordered, so the mask
    // recorded at the end is this table's own move and delete.
    std::unique_ptr<QMimeData> data = dragOf(*targetWidget, {0});
    ASSERT_NE(data, nullptr);
    const QPoint middleOfRow1 = targetWidget->visualRect(targetWidget->model()->index(1, 0)).center();

    enter(*targetWidget, *data, middleOfRow1, Qt::MoveAction);
    QDragMoveEvent move(middleOfRow1, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(targetWidget->viewport(), &move);
    EXPECT_TRUE(move.isAccepted());
    EXPECT_EQ(move.dropAction(), Qt::MoveAction);
    EXPECT_TRUE(targetWidget->showsDropIndicator());
    EXPECT_EQ(target.dropRow(), 2);  // onto row 1 became above row 2
    EXPECT_EQ(target.dropOperation(), TableViewDropOperation::Above);

    // Dropped at the point of the move before it, so the drop must land where the indicator stood,
    // above row 2, and the indicator must be gone afterwards.
    QDropEvent drop(middleOfRow1, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(targetWidget->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(targetWidget->showsDropIndicator());
    EXPECT_EQ(targetRows.drops, (std::vector<ListDataSource::Drop>{{2, TableViewDropOperation::Above}}));
    EXPECT_EQ(targetRows.dropMasks, (std::vector<AppKit::DragOperation>{AppKit::kDragOperationMove |
                                                                        AppKit::kDragOperationDelete}));
}

TEST_F(TableMirrorTest, ARefusedPlaceShowsNoIndicatorAndRefusesTheMove) {
    targetRows.answer = AppKit::kDragOperationNone;
    std::unique_ptr<QMimeData> data = dragOf(*sourceWidget, {0});
    ASSERT_NE(data, nullptr);
    // Entering is accepted even though the data source refuses each place: Qt sends no moves to a
    // widget that declined the enter, and a later place might be allowed. The refusal shows in the
    // move.
    enter(*targetWidget, *data, QPoint(5, 5), Qt::CopyAction);
    QDragMoveEvent move(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(targetWidget->viewport(), &move);
    EXPECT_FALSE(move.isAccepted());
    EXPECT_FALSE(targetWidget->showsDropIndicator());
    ASSERT_FALSE(targetRows.proposals.empty());  // the model was asked, and said no
}

}  // namespace
