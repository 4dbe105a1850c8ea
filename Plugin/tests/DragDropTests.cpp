// Tests of dragging keys: copying them into the chosen list, reordering it, and refused drags and drops.
#include <gtest/gtest.h>

#include <functional>

#include "KeyTableView.h"
#include "PluginTestSupport.h"

namespace {

using AppKit::IndexSet;
using AppKit::TableViewDropOperation;
using KeyList = Gleanery::KeyList;
using Rows = std::vector<std::int32_t>;
using PluginTest::exportDict;
using PluginTest::willKeys;

// Runs drag sessions between the two key tables, and from a foreign table, and checks the order of
// the chosen list and the selection afterwards. A KeyTables object loads its own plug-in and fills
// the chosen list through the copy/clear button. Expected lists are written as rows of the
// available-keys table, which keysAt turns into keys. A session runs in a fixed order: select the
// rows, begin the drag, place it over a target, drop. ForeignTable supplies pasteboard contents
// and operations that the key tables themselves do not offer.
constexpr TableViewDropOperation kOn = TableViewDropOperation::On;
constexpr TableViewDropOperation kAbove = TableViewDropOperation::Above;

// Keeps the order and any repeats of rows, which an IndexSet could not carry.
Foundation::Value rowList(const Rows& rows) {
    Foundation::Value::List list;
    for (const std::int32_t row : rows) list.emplace_back(row);
    return Foundation::Value(std::move(list));
}

/// The settings view as loaded from the interface description.
class KeyTables {
public:
    // The order of these members matters: loaded takes the address of source, and the references
    // below it are obtained from loaded. Destruction runs the other way, so the plug-in is gone
    // before its image source.
    TestSupport::TestImageSource source;
    PluginTest::LinkedPlugin loaded{&source};
    Gleanery& plugin = loaded.plugin();
    AppKit::TableView& could = loaded.couldTable();
    AppKit::TableView& will = loaded.willTable();

    /// Chooses the available keys at couldRows with the copy/clear button, one at a time in that
    /// order; leaves the available-keys table without a selection.
    void choose(const Rows& couldRows) {
        // Selecting an available row turns the button into a copy button, and the click then
        // appends that key. Selecting all rows at once would lose the order, because a selection
        // is copied in ascending order: {8, 0} would arrive as 0, 8.
        for (const std::int32_t row : couldRows) {
            could.selectRowIndexes({row}, false);
            loaded.copyClearButton().performClick();
        }
        could.deselectAll(nullptr);
    }
    /// The keys that the available-keys table shows at couldRows: in English, label order is catalogue order.
    static KeyList keysAt(const Rows& couldRows) {
        // Built at the first call and not at program start, so it does not depend on when the key
        // constants it copies are initialised.
        static const KeyList kByLabel = {kArchivedDateKey, kCommentsKey,     kCreatedDateKey, kFormatKey,
                                         kHeightKey,       kKeywordsKey,     kModifiedDateKey, kPathKey,
                                         kRatingKey,       kRotationKey,     kTitleKey,       kWidthKey};
        KeyList keys;
        // A row outside the twelve makes at() throw, so a mistyped row in a case table cannot pass
        // unnoticed.
        for (const std::int32_t row : couldRows) keys.push_back(kByLabel.at(static_cast<std::size_t>(row)));
        return keys;
    }
    /// Selects rows of source, drags them over target at row and position, and drops; the drop's answer.
    bool dragAndDrop(AppKit::TableView& from, const IndexSet& rows, AppKit::TableView& target, std::int32_t row,
                     TableViewDropOperation position, std::uint32_t modifiers = AppKit::kNoModifiers) {
        // A drag of unselected rows does not begin, so the selection has to come first. It also
        // replaces whatever was selected in this table before.
        from.selectRowIndexes(rows, false);
        std::unique_ptr<AppKit::DragSession> session = from.beginDrag(rows);
        if (session == nullptr) {
            // The ASSERT macros return without a value and cannot be used in a function that
            // answers bool, so the failure is recorded here and the caller goes on with false.
            ADD_FAILURE() << "the drag did not begin";
            return false;
        }
        // Set before the placement, so that the flags are already in force when the target is
        // asked.
        session->setModifierFlags(modifiers);
        session->placeOver(target, row, position);
        return session->drop();
    }
    /// What the chosen-keys table shows, as keys.
    KeyList shownKeys() {
        KeyList keys;
        for (std::int32_t row = 0; row < will.numberOfRows(); ++row) {
            const auto value = will.objectValueAt(nullptr, row);
            // Goes back from the label to the key, which works because the English labels all
            // differ. A row without a text, or with an unknown label, keeps this marker, which
            // equals no key and so fails the comparison.
            std::string key = "<no text>";
            for (const auto& [k, label] : exportDict(plugin))
                if (value && value->text() && *value->text() == label) key = k;
            keys.push_back(key);
        }
        return keys;
    }
};

/// A table elsewhere in the application that puts whatever it is told on the drag pasteboard.
class ForeignTable final : public AppKit::TableView, public AppKit::TableViewDataSource {
public:
    ForeignTable(AppKit::DragOperation offered, std::function<void(AppKit::Pasteboard&)> write)
        : mOffered(offered), mWrite(std::move(write)) {
        // The table is its own data source, so a drag from it asks this object to fill the
        // pasteboard.
        setDataSource(this);
    }
    AppKit::DragOperation draggingSourceOperationMaskForLocal(bool isLocal) const override {
        return isLocal ? mOffered : AppKit::kDragOperationNone;
    }
    // Gives the table a row 0, which is the row the tests drag.
    std::int32_t numberOfRowsInTableView(AppKit::TableView&) override { return 3; }
    std::optional<Foundation::Value> tableViewObjectValueForTableColumn(AppKit::TableView&, AppKit::TableColumn*,
                                                                        std::int32_t) override {
        return std::nullopt;
    }
    // The dragged rows are ignored: what lands on the pasteboard is up to mWrite and may name rows
    // this table does not have. Answering true lets the drag begin whatever was written.
    bool tableViewWriteRowsToPasteboard(AppKit::TableView&, const Rows&, AppKit::Pasteboard& pasteboard) override {
        mWrite(pasteboard);
        return true;
    }

private:
    AppKit::DragOperation mOffered;
    std::function<void(AppKit::Pasteboard&)> mWrite;
};

// The returned function owns its copies of the value and the type, so it can run long after this
// call has ended. Passing another type puts the same rows where the plug-in does not look for
// them.
std::function<void(AppKit::Pasteboard&)> writesPropertyList(Foundation::Value plist,
                                                            std::string type = kExportKeyPboardType) {
    return [plist = std::move(plist), type = std::move(type)](AppKit::Pasteboard& pasteboard) {
        pasteboard.declareTypes({type}, nullptr);
        pasteboard.setPropertyList(plist, type);
    };
}

TEST(KeyDragTest, BothTablesTakeOnlyTheKeyTypeAndOnlyTheChosenKeysDragVertically) {
    KeyTables tables;
    // Compared with the literal text and not with the constant, so a changed constant shows up
    // here.
    EXPECT_EQ(tables.could.registeredDraggedTypes(), std::vector<std::string>{"ExportKeyPboardType"});
    EXPECT_EQ(tables.will.registeredDraggedTypes(), std::vector<std::string>{"ExportKeyPboardType"});
    EXPECT_FALSE(tables.could.verticalMotionCanBeginDrag());
    // Reordering the chosen list means dragging up or down, which a table view otherwise takes as
    // extending the selection. The available-keys table keeps that ordinary behaviour.
    EXPECT_TRUE(tables.will.verticalMotionCanBeginDrag());
    EXPECT_NE(dynamic_cast<KeyTableView*>(&tables.could), nullptr);
    EXPECT_NE(dynamic_cast<MutableKeyTableView*>(&tables.will), nullptr);
}

// The dragged rows may be fewer than the selected ones but must all be among them: {0, 2} begins
// with {0, 1, 2} selected, while {1, 3} does not with {1, 2} selected, because of row 3.
TEST(KeyDragTest, ADragBeginsOnlyWhenEveryDraggedRowIsSelected) {
    struct Case {
        const char* name;
        bool fromChosen;
        IndexSet selected;
        IndexSet dragged;
        bool begins;
    };
    const Case cases[] = {
        {"chosen rows, all selected", true, {1, 2}, {1, 2}, true},
        {"chosen rows, part of the selection", true, {0, 1, 2}, {0, 2}, true},
        {"chosen rows, the last not selected", true, {1, 2}, {1, 3}, false},
        {"chosen rows, the first not selected", true, {2}, {0, 2}, false},
        {"chosen row, nothing selected", true, {}, {0}, false},
        {"available row, selected", false, {4}, {4}, true},
        {"available rows, the second not selected", false, {4, 5}, {5, 6}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyTables tables;
        // Four chosen keys make rows 0 to 3 exist in both tables, so a refused drag is refused for
        // its selection and not for a row beyond the end.
        tables.choose({0, 1, 2, 3});
        AppKit::TableView& from = c.fromChosen ? tables.will : tables.could;
        from.selectRowIndexes(c.selected, false);
        std::unique_ptr<AppKit::DragSession> session = from.beginDrag(c.dragged);
        ASSERT_EQ(session != nullptr, c.begins);
        // The assertion above has already confirmed that no drag was expected, and there is no
        // pasteboard to look at.
        if (!session) continue;
        // Only the row numbers travel, under the one private type.
        EXPECT_EQ(session->draggingPasteboard().types(), std::vector<std::string>{kExportKeyPboardType});
        EXPECT_EQ(session->draggingPasteboard().propertyListForType(kExportKeyPboardType),
                  rowList(Rows(c.dragged.begin(), c.dragged.end())));
    }
}

TEST(KeyDragTest, ATableOtherThanTheTwoCannotDragThroughThePlugin) {
    KeyTables tables;
    AppKit::TableView other;
    other.setDataSource(&tables.plugin);
    AppKit::Pasteboard refused;
    // Called directly with no rows at all, so no unselected row can be the reason for the refusal.
    // What is left is the table itself, as the accepted call further down confirms.
    EXPECT_FALSE(tables.plugin.tableViewWriteRowsToPasteboard(other, {}, refused));
    EXPECT_TRUE(refused.types().empty());
    // The same empty list of rows from a key table is written.
    AppKit::Pasteboard written;
    EXPECT_TRUE(tables.plugin.tableViewWriteRowsToPasteboard(tables.will, {}, written));
    EXPECT_EQ(written.propertyListForType(kExportKeyPboardType), rowList({}));
}

TEST(KeyDragTest, ModifierKeysChangeNeitherTheOfferedOperationsNorTheResult) {
    // Modifier keys usually narrow a drag to a single operation. Here that would hide which table
    // the drag came from, so each set of flags must leave both offered operations in place.
    const std::uint32_t flagSets[] = {
        AppKit::kNoModifiers,     AppKit::kAlternateKeyMask, AppKit::kControlKeyMask, AppKit::kCommandKeyMask,
        AppKit::kShiftKeyMask,    AppKit::kAlternateKeyMask | AppKit::kCommandKeyMask,
    };
    for (const std::uint32_t flags : flagSets) {
        SCOPED_TRACE(testing::Message() << "modifiers " << std::hex << flags);
        // A fresh plug-in for each set of flags, since the two drops below change the chosen list.
        KeyTables tables;
        tables.choose({0, 1, 2});

        tables.could.selectRowIndexes({5}, false);
        auto copy = tables.could.beginDrag({5});
        ASSERT_NE(copy, nullptr);
        copy->setModifierFlags(flags);
        EXPECT_EQ(copy->draggingSourceOperationMask(), AppKit::kDragOperationCopy | AppKit::kDragOperationLink);
        // Dropping available row 5 above row 1 of 0, 1, 2 gives 0, 5, 1, 2, which is the list the
        // move below starts from.
        EXPECT_EQ(copy->placeOver(tables.will, 1, kAbove), AppKit::kDragOperationCopy);
        EXPECT_TRUE(copy->drop());
        EXPECT_EQ(willKeys(tables.plugin), tables.keysAt({0, 5, 1, 2}));

        tables.will.selectRowIndexes({0}, false);
        auto move = tables.will.beginDrag({0});
        ASSERT_NE(move, nullptr);
        move->setModifierFlags(flags);
        EXPECT_EQ(move->draggingSourceOperationMask(), AppKit::kDragOperationMove | AppKit::kDragOperationDelete);
        // Validation answers copy even though this source offers move and delete; the drop still
        // moves. On row 3 means the gap after it, the end of the four rows, so 0, 5, 1, 2 becomes
        // 5, 1, 2, 0.
        EXPECT_EQ(move->placeOver(tables.will, 3, kOn), AppKit::kDragOperationCopy);
        EXPECT_TRUE(move->drop());
        EXPECT_EQ(willKeys(tables.plugin), tables.keysAt({5, 1, 2, 0}));
    }
}

TEST(KeyDragTest, ADragLeavingTheApplicationIsOfferedNoOperation) {
    KeyTables tables;
    tables.choose({0, 1});
    tables.could.selectRowIndexes({3}, false);
    tables.will.selectRowIndexes({1}, false);
    for (AppKit::TableView* from : {&tables.could, &tables.will}) {
        // The drag itself begins as usual; it is the mask for destinations outside the application
        // that is empty.
        ASSERT_NE(from->beginDrag(from->selectedRowIndexes()), nullptr);
        EXPECT_EQ(from->draggingSourceOperationMaskForLocal(false), AppKit::kDragOperationNone);
    }
}

// A drop on row n is placed above row n + 1, a drop above a row stays where it is, and row -1
// means the end of the table. Over the five chosen rows, on 4 and -1 therefore both give 5, the
// gap after the last row.
TEST(KeyDropTest, ValidationPutsEveryDropAboveARowAndAnswersCopy) {
    struct Case {
        bool overChosen;
        std::int32_t proposed;
        TableViewDropOperation position;
        std::int32_t placed;
    };
    // The chosen-keys table has 5 rows, the available-keys table 12.
    const Case cases[] = {
        {true, -1, kAbove, 5}, {true, -1, kOn, 5},      {true, 0, kOn, 1},       {true, 4, kOn, 5},
        {true, 0, kAbove, 0},  {true, 3, kAbove, 3},    {true, 5, kAbove, 5},    {false, -1, kAbove, 12},
        {false, -1, kOn, 12},  {false, 0, kOn, 1},      {false, 11, kOn, 12},    {false, 6, kAbove, 6},
        {false, 12, kAbove, 12},
    };
    KeyTables tables;
    tables.choose({0, 1, 2, 3, 4});
    // Each table gets a selection because the selected rows are what is dragged from it below.
    tables.could.selectRowIndexes({7}, false);
    tables.will.selectRowIndexes({2}, false);
    // Placement looks at neither the source nor the content of the drag.
    for (AppKit::TableView* from : {&tables.could, &tables.will}) {
        auto session = from->beginDrag(from->selectedRowIndexes());
        ASSERT_NE(session, nullptr);
        // One session goes through all the placements, so each one must replace the row and
        // position left by the one before.
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (from == &tables.will ? "from chosen" : "from available")
                                            << (c.overChosen ? ", over chosen, row " : ", over available, row ")
                                            << c.proposed << (c.position == kOn ? " on" : " above"));
            AppKit::TableView& target = c.overChosen ? tables.will : tables.could;
            // Copy is the answer over the available-keys table too, although a drop of either
            // table's keys there is refused. The refusal comes at the drop and not at the
            // placement.
            EXPECT_EQ(session->placeOver(target, c.proposed, c.position), AppKit::kDragOperationCopy);
            EXPECT_EQ(session->dropRow(), c.placed);
            EXPECT_EQ(session->dropPosition(), kAbove);
        }
    }
}

// For a move, the row counts positions before the dragged rows are taken out, so the insertion
// point drops by one for each dragged row above it. Moving rows 1 and 3 above row 4 inserts at 4 -
// 2 = 2: 0, 2, 4 remain and become 0, 2, 1, 3, 4. A copy leaves keys that are already chosen in
// place and inserts the others together at the row.
TEST(KeyDropTest, DropsPutTheKeysInPlaceAndSelectExactlyThem) {
    struct Case {
        const char* name;
        Rows chosen;  // available rows, chosen one by one in this order
        bool fromChosen;
        // Rows of the table the drag starts from: positions in the chosen list for a move,
        // available rows for a copy.
        IndexSet dragged;
        std::int32_t row;
        TableViewDropOperation position;
        Rows expected;  // available rows of the chosen list afterwards
        // The chosen-keys rows selected after the drop. A copy selects the newly inserted keys, so
        // when every dragged key was already chosen the selection ends up empty.
        IndexSet selected;
    };
    // Choosing rows 0 to 4 in order puts available row n at chosen row n, so the dragged rows and
    // the expected lists of the moves use the same numbers.
    const Rows five{0, 1, 2, 3, 4};  // P Q R S T
    const Rows three{0, 1, 2};
    const Case cases[] = {
        // Moves within the chosen-keys table.
        {"two rows down above the last", five, true, {1, 3}, 4, kAbove, {0, 2, 1, 3, 4}, {2, 3}},
        {"one row up", five, true, {3}, 1, kAbove, {0, 3, 1, 2, 4}, {1}},
        {"a row into its own gap", five, true, {2}, 2, kAbove, five, {2}},
        {"a row onto the row above it", five, true, {2}, 1, kOn, five, {2}},
        {"the first row to the end", five, true, {0}, 5, kAbove, {1, 2, 3, 4, 0}, {4}},
        {"a block into a gap inside it", five, true, {1, 2}, 2, kAbove, five, {1, 2}},
        {"a block up to the start", five, true, {3, 4}, 0, kAbove, {3, 4, 0, 1, 2}, {0, 1}},
        {"a block onto the last row", five, true, {0, 1}, 4, kOn, {2, 3, 4, 0, 1}, {3, 4}},
        {"rows on both sides of the drop", five, true, {0, 4}, 2, kAbove, {1, 0, 4, 2, 3}, {1, 2}},
        {"every row", five, true, {0, 1, 2, 3, 4}, 3, kAbove, five, {0, 1, 2, 3, 4}},
        {"a row to row -1 above a row", five, true, {0}, -1, kAbove, {1, 2, 3, 4, 0}, {4}},
        {"a row to row -1 on a row", five, true, {1}, -1, kOn, {0, 2, 3, 4, 1}, {4}},
        // Copies from the available-keys table.
        {"between two chosen keys", three, false, {5, 7}, 1, kAbove, {0, 5, 7, 1, 2}, {1, 2}},
        {"into an empty list", {}, false, {3, 6, 9}, 0, kAbove, {3, 6, 9}, {0, 1, 2}},
        {"at the start", three, false, {10, 11}, 0, kAbove, {10, 11, 0, 1, 2}, {0, 1}},
        {"every key already chosen", three, false, {0, 2}, 1, kAbove, three, {}},
        {"some keys already chosen", {0, 4, 8}, false, {2, 4, 6}, 1, kAbove, {0, 2, 6, 4, 8}, {1, 2}},
        {"a key chosen earlier stays where it is", {8, 0}, false, {0, 3}, 0, kAbove, {3, 8, 0}, {0}},
        {"onto a row", three, false, {9}, 0, kOn, {0, 9, 1, 2}, {1}},
        {"onto the last row", three, false, {9}, 2, kOn, {0, 1, 2, 9}, {3}},
        {"above the row past the last", three, false, {9}, 3, kAbove, {0, 1, 2, 9}, {3}},
        {"at row -1 above a row", three, false, {9}, -1, kAbove, {0, 1, 2, 9}, {3}},
        {"at row -1 on a row", three, false, {9, 10}, -1, kOn, {0, 1, 2, 9, 10}, {3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyTables tables;
        tables.choose(c.chosen);
        // A selection the drop must replace.
        if (!c.fromChosen && !c.chosen.empty()) tables.will.selectRowIndexes({0}, false);
        AppKit::TableView& from = c.fromChosen ? tables.will : tables.could;

        // The drop answers true even when nothing changes, as with a block put back into its own
        // gap or keys that were all chosen before.
        EXPECT_TRUE(tables.dragAndDrop(from, c.dragged, tables.will, c.row, c.position));
        EXPECT_EQ(willKeys(tables.plugin), tables.keysAt(c.expected));
        // Compares the table with the list behind it, so a drop that changed the keys without
        // refreshing the table would fail here.
        EXPECT_EQ(tables.shownKeys(), willKeys(tables.plugin));
        EXPECT_EQ(tables.will.selectedRowIndexes(), c.selected);
        // A copy must leave the source selection alone. For a move the source is the chosen-keys
        // table, whose new selection has just been checked.
        if (!c.fromChosen) {
            EXPECT_EQ(tables.could.selectedRowIndexes(), c.dragged);
        }
    }
}

TEST(KeyDropTest, ClearAfterACopyDropRemovesExactlyTheDroppedKeys) {
    KeyTables tables;
    tables.choose({0, 1, 2});
    ASSERT_TRUE(tables.dragAndDrop(tables.could, {5, 7}, tables.will, 1, kAbove));
    // Selecting the dragged rows had made this a copy button with tag 0, so tag 1 shows that the
    // selection made by the drop turned it into a clear button.
    EXPECT_EQ(tables.loaded.copyClearButton().tag(), 1);
    tables.loaded.copyClearButton().performClick();
    // The drop gave 0, 5, 7, 1, 2 with rows 1 and 2 selected; clearing those two restores the
    // first three keys.
    EXPECT_EQ(willKeys(tables.plugin), tables.keysAt({0, 1, 2}));
}

// The offered operation decides which list the rows index: copied rows count in the twelve
// available keys, moved rows in the three chosen ones. Row 3 is therefore added in the first case
// but skipped in the second. The third case shows that moved rows are taken once each and in list
// order: 2, 0, 2 at the end gives 1, 0, 2.
TEST(KeyDropTest, RowsOutsideTheListTheyIndexAreSkipped) {
    struct Case {
        const char* name;
        AppKit::DragOperation offered;
        Rows rows;
        std::int32_t row;
        Rows expected;
        IndexSet selected;
    };
    // The chosen list holds the available rows 0, 1 and 2.
    const Case cases[] = {
        {"copied rows past either end", AppKit::kDragOperationCopy, {-1, 0, 3, 12, 99}, 1, {0, 3, 1, 2}, {1}},
        {"moved rows past either end", AppKit::kDragOperationMove, {-2, 1, 3, 40}, 0, {1, 0, 2}, {0}},
        {"moved rows out of order and twice", AppKit::kDragOperationMove, {2, 0, 2}, 3, {1, 0, 2}, {1, 2}},
        {"only rows outside the list", AppKit::kDragOperationMove, {3, 7}, 0, {0, 1, 2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyTables tables;
        tables.choose({0, 1, 2});
        // The key tables write nothing but selected rows, so negative, repeated or too large
        // numbers need a foreign source.
        ForeignTable foreign(c.offered, writesPropertyList(rowList(c.rows)));
        auto session = foreign.beginDrag({0});
        ASSERT_NE(session, nullptr);
        session->placeOver(tables.will, c.row, kAbove);
        // The drop counts as accepted even if no row can be used; the list then stays as it was
        // and the selection becomes empty.
        EXPECT_TRUE(session->drop());
        EXPECT_EQ(willKeys(tables.plugin), tables.keysAt(c.expected));
        EXPECT_EQ(tables.will.selectedRowIndexes(), c.selected);
    }
}

// The key tables are refused for the target they are dropped on. The foreign drags all go to the
// chosen-keys table, so there the target is not the reason, and the content, its type or the
// offered operations must be.
TEST(KeyDropTest, RefusedDropsLeaveListsAndSelectionsAsTheyWere) {
    enum class From { Chosen, Available, Foreign };
    struct Case {
        const char* name;
        From from;
        bool overChosen;
        AppKit::DragOperation offered = AppKit::kDragOperationNone;  // of a foreign source
        // Stays empty for drags from the key tables, where no foreign table is created. Calling an
        // empty function throws, so a case with a foreign source has to supply one.
        std::function<void(AppKit::Pasteboard&)> write = nullptr;    // of a foreign source
    };
    // Offers every operation a drop could use, so that these cases are refused for their content
    // or its type.
    const AppKit::DragOperation both = AppKit::kDragOperationCopy | AppKit::kDragOperationMove;
    using Foundation::Value;
    const Case cases[] = {
        {"chosen keys onto the available-keys table", From::Chosen, false},
        {"available keys within the available-keys table", From::Available, false},
        {"the type declared without content", From::Foreign, true, both,
         [](AppKit::Pasteboard& p) { p.declareTypes({kExportKeyPboardType}, nullptr); }},
        {"bytes that are no property list", From::Foreign, true, both,
         [](AppKit::Pasteboard& p) {
             p.declareTypes({kExportKeyPboardType}, nullptr);
             p.setData(Foundation::ByteBuffer("0, 1"), kExportKeyPboardType);
         }},
        {"a list of texts", From::Foreign, true, both, writesPropertyList(Value(Value::List{"0", "1"}))},
        {"a list of a row and a text", From::Foreign, true, both, writesPropertyList(Value(Value::List{0, "1"}))},
        {"a list of a row and a float", From::Foreign, true, both, writesPropertyList(Value(Value::List{0, 1.0f}))},
        {"a single row", From::Foreign, true, both, writesPropertyList(Value(0))},
        {"a dictionary", From::Foreign, true, both,
         writesPropertyList(Value(Foundation::Record{{"rows", rowList({0})}}))},
        {"rows under another type only", From::Foreign, true, both,
         writesPropertyList(rowList({0}), "OtherPboardType")},
        {"a source offering link only", From::Foreign, true, AppKit::kDragOperationLink,
         writesPropertyList(rowList({0}))},
        {"a source offering delete only", From::Foreign, true, AppKit::kDragOperationDelete,
         writesPropertyList(rowList({0}))},
        {"a source offering nothing", From::Foreign, true, AppKit::kDragOperationNone,
         writesPropertyList(rowList({0}))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyTables tables;
        tables.choose({0, 1, 2});
        // Both tables get a selection that can be recognised afterwards. These rows are also what
        // the drags from the key tables carry.
        tables.will.selectRowIndexes({1}, false);
        tables.could.selectRowIndexes({4, 5}, false);
        const KeyList before = willKeys(tables.plugin);

        // Declared before the session, so the source table is destroyed after the session that was
        // begun from it.
        std::unique_ptr<ForeignTable> foreign;
        std::unique_ptr<AppKit::DragSession> session;
        switch (c.from) {
            case From::Chosen: session = tables.will.beginDrag(tables.will.selectedRowIndexes()); break;
            case From::Available: session = tables.could.beginDrag(tables.could.selectedRowIndexes()); break;
            case From::Foreign:
                foreign = std::make_unique<ForeignTable>(c.offered, c.write);
                session = foreign->beginDrag({0});
                break;
        }
        ASSERT_NE(session, nullptr);
        // The answer to the placement is left unchecked, since the outcome that counts here is
        // that of the drop.
        session->placeOver(c.overChosen ? tables.will : tables.could, 0, kAbove);
        EXPECT_FALSE(session->drop());
        EXPECT_EQ(willKeys(tables.plugin), before);
        EXPECT_EQ(tables.shownKeys(), before);
        EXPECT_EQ(tables.will.selectedRowIndexes(), IndexSet{1});
        // The extra parentheses keep the macro from reading the comma between 4 and 5 as a
        // separator between its own arguments.
        EXPECT_EQ(tables.could.selectedRowIndexes(), (IndexSet{4, 5}));
    }
}

}  // namespace
