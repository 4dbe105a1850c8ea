// Table views: rows from the data source, and the selection with its notifications.
#include <functional>

#include <gtest/gtest.h>

#include "AppKit/TableView.h"
#include "TestSupport.h"

namespace {

using namespace AppKit;
using AppKitTest::RecordingDataSource;
using AppKitTest::RecordingDelegate;
using AppKitTest::RecordingObserver;

// The five rows are in place before setDataSource, which asks for the count at once, so each test
// starts with rows 0 to 4 known to the table and one count request made.
class AppKitTableTest : public testing::Test {
protected:
    void SetUp() override {
        data.rows = {"Path", "Title", "Width", "Height", "Rating"};
        table.setDataSource(&data);
        table.setDelegate(&delegate);
    }
    // The data source and the delegate are declared before the table, so they are destroyed after
    // it and its pointers to them stay valid throughout its life.
    RecordingDataSource data;
    RecordingDelegate delegate;
    TableView table;
};

TEST_F(AppKitTableTest, RowsAreTheCountOfTheLastReload) {
    EXPECT_EQ(data.rowCountCalls, 1) << "setting the data source loads the rows";
    EXPECT_EQ(table.numberOfRows(), 5);
    // The source now has six rows, but the table keeps answering 5 until reloadData asks again.
    data.rows.push_back("Format");
    EXPECT_EQ(table.numberOfRows(), 5);
    table.reloadData();
    EXPECT_EQ(table.numberOfRows(), 6);

    table.setDataSource(nullptr);
    EXPECT_EQ(table.numberOfRows(), 0);
}

TEST_F(AppKitTableTest, ValuesComeFromTheDataSourceOnlyForRowsTheTableHas) {
    auto value = table.objectValueAt(nullptr, 1);
    ASSERT_TRUE(value);
    EXPECT_EQ(*value->text(), "Title");

    data.rows.push_back("Format");  // not reloaded: the table does not know the row yet
    EXPECT_FALSE(table.objectValueAt(nullptr, 5));
    EXPECT_FALSE(table.objectValueAt(nullptr, -1));
    // Only the request for row 1 reached the data source. Row 5 exists there but not yet in the
    // table, and the table turned it away itself, like row -1.
    EXPECT_EQ(data.valueRowsAsked, (std::vector<std::int32_t>{1}));
}

TEST_F(AppKitTableTest, ColumnsBelongToTheirTable) {
    auto column = std::make_unique<TableColumn>();
    // Kept because column is null after the move.
    TableColumn* raw = column.get();
    table.addTableColumn(std::move(column));
    ASSERT_EQ(table.tableColumns().size(), 1u);
    EXPECT_EQ(raw->tableView(), &table);
}

// One step of the selection test: before is selected quietly, change is applied, and then the
// selection must equal after, with exactly one notification if notifies is set and none otherwise.
struct SelectionCase {
    const char* name;
    IndexSet before;
    std::function<void(TableView&, RecordingDataSource&)> change;
    IndexSet after;
    bool notifies;
};

TEST_F(AppKitTableTest, EveryRealChangeOfTheSelectionNotifiesOnceAndNoOtherDoes) {
    // Builds a change that sets the row count to n. The inner lambda copies n, since the parameter
    // is gone by the time the change runs. Added rows are all called "Key".
    auto rowsTo = [](std::size_t n) {
        return [n](TableView& t, RecordingDataSource& d) {
            d.rows.resize(n, "Key");
            t.reloadData();
        };
    };
    // Valid rows are 0 to 4 at the start of each case. Extending {0} by {-1, 5, 9} adds nothing,
    // while replacing {0} with {5} leaves nothing, because the old row goes and the new one does
    // not exist. Reloading with 3 rows cuts {1, 3, 4} down to {1}.
    const SelectionCase cases[] = {
        {"select a row", {}, [](TableView& t, auto&) { t.selectRow(2, false); }, {2}, true},
        {"select the selected row again", {2}, [](TableView& t, auto&) { t.selectRow(2, false); }, {2}, false},
        {"replace", {0, 1}, [](TableView& t, auto&) { t.selectRowIndexes({1, 3}, false); }, {1, 3}, true},
        {"replace with the same rows", {1, 3}, [](TableView& t, auto&) { t.selectRowIndexes({3, 1}, false); }, {1, 3},
         false},
        {"extend", {1}, [](TableView& t, auto&) { t.selectRow(4, true); }, {1, 4}, true},
        {"extend by a selected row", {1, 4}, [](TableView& t, auto&) { t.selectRow(4, true); }, {1, 4}, false},
        {"extend by rows outside", {0}, [](TableView& t, auto&) { t.selectRowIndexes({-1, 5, 9}, true); }, {0}, false},
        {"replace by rows outside", {0}, [](TableView& t, auto&) { t.selectRowIndexes({5}, false); }, {}, true},
        {"deselect all", {0, 4}, [](TableView& t, auto&) { t.deselectAll(nullptr); }, {}, true},
        {"deselect all of nothing", {}, [](TableView& t, auto&) { t.deselectAll(nullptr); }, {}, false},
        {"reload with the same rows", {4}, rowsTo(5), {4}, false},
        {"reload with more rows", {4}, rowsTo(12), {4}, false},
        {"reload cuts rows past the end", {1, 3, 4}, rowsTo(3), {1}, true},
        {"reload keeps rows before the end", {0, 2}, rowsTo(3), {0, 2}, false},
        {"reload to no rows", {0}, rowsTo(0), {}, true},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have changed the row count, so the rows are restored and reloaded
        // before selecting; otherwise rows in before could be dropped as out of range.
        data.rows = {"Path", "Title", "Width", "Height", "Rating"};
        table.reloadData();
        table.selectRowIndexes(c.before, false);
        // Comes after the preparing selection, whose own notification must not be counted.
        delegate.didChange.clear();

        c.change(table, data);
        EXPECT_EQ(table.selectedRowIndexes(), c.after);
        // Stops on a mismatch because element 0 is read next.
        ASSERT_EQ(delegate.didChange.size(), c.notifies ? 1u : 0u);
        if (c.notifies) {
            EXPECT_EQ(delegate.didChange[0].object, &table);
            EXPECT_STREQ(delegate.didChange[0].name.c_str(), kTableViewSelectionDidChangeNotification);
        }
    }
}

TEST_F(AppKitTableTest, SelectionQueriesFollowTheSet) {
    table.selectRowIndexes({3, 1}, false);
    EXPECT_TRUE(table.isRowSelected(3));
    EXPECT_FALSE(table.isRowSelected(2));
}

TEST_F(AppKitTableTest, SelectionChangesRedrawTheTable) {
    RecordingObserver observer;
    table.selectRow(0, false);
    table.selectRow(0, false);
    // The second call selects the row that is already selected, so it adds no redraw.
    EXPECT_EQ(observer.changes(table), 1);
}

TEST_F(AppKitTableTest, ADelegateThatChangesTheSelectionAgainIsToldAgain) {
    // Selecting {0, 2} gives the first call, which sees two rows and selects only row 0. That
    // change calls the delegate again from inside the first call; now one row is left and it
    // stops, so calls ends at 2. The size check keeps the recursion finite.
    struct Narrowing : TableViewDelegate {
        int calls = 0;
        void tableViewSelectionDidChange(const Notification& n) override {
            ++calls;
            auto& t = dynamic_cast<TableView&>(*n.object);
            if (t.selectedRowIndexes().size() > 1) t.selectRow(*t.selectedRowIndexes().begin(), false);
        }
    } narrowing;
    table.setDelegate(&narrowing);
    table.selectRowIndexes({0, 2}, false);
    EXPECT_EQ(table.selectedRowIndexes(), IndexSet{0});
    EXPECT_EQ(narrowing.calls, 2);
}

// Both ways of changing the selection run with no delegate set: selecting row 1 directly, and
// losing it when the reload finds no rows.
TEST(AppKitTableWithoutDelegate, ChangesItsSelectionQuietly) {
    RecordingDataSource data;
    data.rows = {"a", "b"};
    TableView table;
    table.setDataSource(&data);
    table.selectRow(1, false);
    data.rows.clear();
    table.reloadData();
    EXPECT_TRUE(table.selectedRowIndexes().empty());
}

}  // namespace
