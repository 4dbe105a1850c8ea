// Dragging table rows: beginning a drag, the offered operations, placing and dropping it.
#include <gtest/gtest.h>

#include "AppKit/TableView.h"
#include "TestSupport.h"

namespace {

using namespace AppKit;
using AppKitTest::RecordingDataSource;

/// A table that offers a fixed set of operations, like the plug-in's key tables.
class OfferingTable : public TableView {
public:
    OfferingTable(DragOperation local, DragOperation outside, bool ignoreModifiers)
        : mLocal(local), mOutside(outside), mIgnore(ignoreModifiers) {}
    // Answers with one of two fixed masks, so a test can tell which side was asked.
    DragOperation draggingSourceOperationMaskForLocal(bool isLocal) const override {
        return isLocal ? mLocal : mOutside;
    }
    // When true, the modifier keys held during a drag leave the offered operations as they are.
    bool ignoreModifierKeysWhileDragging() const override { return mIgnore; }

private:
    DragOperation mLocal;
    DragOperation mOutside;
    bool mIgnore;
};

class AppKitDragTest : public testing::Test {
protected:
    void SetUp() override {
        // The rows are filled in before the data source is set, because setDataSource reads the
        // row count at once. The source table thus shows rows 0 to 4 and the target rows 0 and 1.
        sourceData.rows = {"Comments", "Path", "Rating", "Title", "Width"};
        source.setDataSource(&sourceData);
        targetData.rows = {"Path", "Title"};
        target.setDataSource(&targetData);
        // RowsType is the type under which the source's rows are read back in these tests, so this
        // table can receive them.
        target.registerForDraggedTypes({"OtherType", "RowsType"});
    }
    // The data sources are declared before the tables that point at them, so they are destroyed
    // after them.
    RecordingDataSource sourceData;
    RecordingDataSource targetData;
    TableView source;
    TableView target;
};

TEST_F(AppKitDragTest, BeginningHandsTheRowsAscendingAndAFreshPasteboard) {
    // The rows are given out of order on purpose. They travel as an ordered set, so the data
    // source and the session both see 0, 2, 4.
    auto session = source.beginDrag({4, 0, 2});
    ASSERT_NE(session, nullptr);
    ASSERT_EQ(sourceData.writeCalls.size(), 1u);
    EXPECT_EQ(sourceData.writeCalls[0], (std::vector<std::int32_t>{0, 2, 4}));
    EXPECT_TRUE(sourceData.typesSeenAtWrite.empty());
    // A count of zero together with no types shows that nothing was declared on the pasteboard
    // before the data source was asked to write.
    EXPECT_EQ(sourceData.changeCountSeenAtWrite, 0);
    EXPECT_EQ(session->rows(), (std::vector<std::int32_t>{0, 2, 4}));
    EXPECT_EQ(session->draggingSource(), &source);

    auto rows = session->draggingPasteboard().propertyListForType("RowsType");
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, Foundation::Value(Foundation::Value::List{0, 2, 4}));
}

TEST_F(AppKitDragTest, SelectedRowsAreDraggedAsTheSelection) {
    source.selectRowIndexes({3, 1}, false);
    auto session = source.beginDrag(source.selectedRowIndexes());
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->rows(), (std::vector<std::int32_t>{1, 3}));
}

// The first refusal comes from the data source, which was asked once. The second comes from
// beginDrag itself, which returns null when there is no data source to ask.
TEST_F(AppKitDragTest, IsRefusedWhenTheDataSourceRefusesOrThereIsNone) {
    sourceData.writeAnswer = false;
    EXPECT_EQ(source.beginDrag({1}), nullptr);
    EXPECT_EQ(sourceData.writeCalls.size(), 1u);

    TableView bare;
    EXPECT_EQ(bare.beginDrag({0}), nullptr);
}

// Valid rows are 0 to 4. An empty set, a row past the end and a negative row are each refused, and
// row 1 does not save the set that also holds 5. No write call is recorded, so the check comes
// before the data source is asked.
TEST_F(AppKitDragTest, RowsTheTableDoesNotShowCannotBeDragged) {
    EXPECT_EQ(source.beginDrag({}), nullptr);
    EXPECT_EQ(source.beginDrag({1, 5}), nullptr);
    EXPECT_EQ(source.beginDrag({-1}), nullptr);
    EXPECT_TRUE(sourceData.writeCalls.empty());
}

TEST(AppKitDragOperations, ModifierKeysNarrowTheMaskUnlessTheSourceIgnoresThem) {
    struct Case {
        const char* name;
        DragOperation local;
        bool ignore;
        std::uint32_t modifiers;
        DragOperation expected;
    };
    // Alt, control and command each stand for one operation, and the result is what the source's
    // mask shares with the keys held. Alt with control keeps copy and link out of every operation,
    // while alt on 48, move and delete, leaves none because copy is not in it. Shift narrows
    // nothing. With the ignore flag set, the mask comes through whole.
    const Case cases[] = {
        {"every, no keys", kDragOperationEvery, false, kNoModifiers, kDragOperationEvery},
        {"every, alt", kDragOperationEvery, false, kAlternateKeyMask, kDragOperationCopy},
        {"every, control", kDragOperationEvery, false, kControlKeyMask, kDragOperationLink},
        {"every, command", kDragOperationEvery, false, kCommandKeyMask, kDragOperationGeneric},
        {"every, shift", kDragOperationEvery, false, kShiftKeyMask, kDragOperationEvery},
        {"every, alt and control", kDragOperationEvery, false, kAlternateKeyMask | kControlKeyMask,
         kDragOperationCopy | kDragOperationLink},
        {"copy+link, control", 3, false, kControlKeyMask, kDragOperationLink},
        {"move+delete, alt", 48, false, kAlternateKeyMask, kDragOperationNone},
        {"move+delete, alt, ignored", 48, true, kAlternateKeyMask, 48},
        {"copy+link, alt and command, ignored", 3, true, kAlternateKeyMask | kCommandKeyMask, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The outside mask is none, so a result other than none can only come from the local mask.
        OfferingTable table(c.local, kDragOperationNone, c.ignore);
        // The session is built directly because this table has no data source, and beginDrag would
        // return null.
        DragSession session(table, {0});
        session.setModifierFlags(c.modifiers);
        EXPECT_EQ(session.draggingSourceOperationMask(), c.expected);
    }
}

TEST(AppKitDragOperations, OutsideTheApplicationTheSourceOffersItsOwnSet) {
    TableView plain;
    EXPECT_EQ(plain.draggingSourceOperationMaskForLocal(false), kDragOperationCopy);
    // A session takes the source's local mask, so it offers every operation although the same
    // table offers only copying outside the application.
    EXPECT_EQ(DragSession(plain, {0}).draggingSourceOperationMask(), kDragOperationEvery);
    OfferingTable keys(48, kDragOperationNone, true);
    EXPECT_EQ(keys.draggingSourceOperationMaskForLocal(false), kDragOperationNone);
}

TEST_F(AppKitDragTest, ATargetNotRegisteredForThePasteboardsTypesIsNotAsked) {
    auto session = source.beginDrag({1});
    ASSERT_NE(session, nullptr);
    TableView elsewhere;
    RecordingDataSource elsewhereData;
    elsewhere.setDataSource(&elsewhereData);
    // The drag carries RowsType, and this table takes only OtherType. With no type in common its
    // data source is never asked, the session has no target, and a drop fails.
    elsewhere.registerForDraggedTypes({"OtherType"});

    EXPECT_EQ(session->placeOver(elsewhere, 0, TableViewDropOperation::Above), kDragOperationNone);
    EXPECT_TRUE(elsewhereData.validateCalls.empty());
    EXPECT_EQ(session->target(), nullptr);
    EXPECT_FALSE(session->drop());
    EXPECT_TRUE(elsewhereData.acceptCalls.empty());
}

TEST_F(AppKitDragTest, ValidationSeesTheProposalAndMayRetargetIt) {
    auto session = source.beginDrag({1, 3});
    ASSERT_NE(session, nullptr);
    // The data source will move the proposal from on row 1 to above row 2. The target has two
    // rows, so that is the place after the last one.
    targetData.retarget = std::make_pair(2, TableViewDropOperation::Above);

    EXPECT_EQ(session->placeOver(target, 1, TableViewDropOperation::On), kDragOperationCopy);
    ASSERT_EQ(targetData.validateCalls.size(), 1u);
    // The call records the place as first proposed, while the session's drop row below is the one
    // set during validation.
    EXPECT_EQ(targetData.validateCalls[0].row, 1);
    EXPECT_EQ(targetData.validateCalls[0].position, TableViewDropOperation::On);
    EXPECT_EQ(targetData.validateCalls[0].dropRowSeen, 1) << "the proposal is the table's drop row while validating";
    EXPECT_EQ(session->target(), &target);
    EXPECT_EQ(session->dropRow(), 2);
    EXPECT_EQ(session->dropPosition(), TableViewDropOperation::Above);
    EXPECT_EQ(session->operation(), kDragOperationCopy);

    EXPECT_TRUE(session->drop());
    ASSERT_EQ(targetData.acceptCalls.size(), 1u);
    const auto& accepted = targetData.acceptCalls[0];
    EXPECT_EQ(accepted.table, &target);
    // The session itself is handed to the data source as the dragging information.
    EXPECT_EQ(accepted.info, session.get());
    // Acceptance gets the changed place, 2 and Above, not the 1 and On passed to placeOver.
    EXPECT_EQ(accepted.row, 2);
    EXPECT_EQ(accepted.position, TableViewDropOperation::Above);
}

TEST_F(AppKitDragTest, TheDropAnswersWhatTheTargetDidAtTheLastPlacement) {
    struct Case {
        const char* name;
        DragOperation validation;
        bool acceptAnswer;
        bool dropped;
        std::size_t acceptCalls;
    };
    // A validation of none stops the drop before acceptance, so the count stays 0 even though the
    // data source would have accepted. A refusal at acceptance also answers false, but only after
    // one call.
    const Case cases[] = {
        {"validation said none", kDragOperationNone, true, false, 0},
        {"accepted", kDragOperationMove, true, true, 1},
        {"refused at acceptance", kDragOperationCopy, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's data source serves all three cases, so its record is emptied to count each
        // case alone.
        targetData.acceptCalls.clear();
        targetData.validateAnswer = c.validation;
        targetData.acceptAnswer = c.acceptAnswer;
        // Each case needs its own session, because a session drops only once.
        auto session = source.beginDrag({0});
        ASSERT_NE(session, nullptr);
        session->placeOver(target, 0, TableViewDropOperation::Above);
        EXPECT_EQ(session->drop(), c.dropped);
        EXPECT_EQ(targetData.acceptCalls.size(), c.acceptCalls);
    }
}

// The first placement would allow a drop. Moving on to a table with no registered types replaces
// it, so the earlier target is not asked to accept.
TEST_F(AppKitDragTest, OnlyTheLastPlacementCounts) {
    auto session = source.beginDrag({0});
    ASSERT_NE(session, nullptr);
    session->placeOver(target, 1, TableViewDropOperation::Above);
    TableView unregistered;
    session->placeOver(unregistered, 0, TableViewDropOperation::Above);
    EXPECT_FALSE(session->drop()) << "the drag moved on to a table that takes nothing";
    EXPECT_TRUE(targetData.acceptCalls.empty());
}

// A drop fails before any placement and again after the first success. Once dropped, the session
// also answers none to a new placement, so it cannot be used again, and the single accept call
// confirms it.
TEST_F(AppKitDragTest, ADragDropsOnce) {
    auto session = source.beginDrag({0});
    ASSERT_NE(session, nullptr);
    EXPECT_FALSE(session->drop()) << "never placed";
    session->placeOver(target, 0, TableViewDropOperation::Above);
    EXPECT_TRUE(session->drop());
    EXPECT_FALSE(session->drop());
    EXPECT_EQ(session->placeOver(target, 0, TableViewDropOperation::Above), kDragOperationNone);
    EXPECT_FALSE(session->drop());
    EXPECT_EQ(targetData.acceptCalls.size(), 1u);
}

TEST_F(AppKitDragTest, AReceiverReadsTheDragThroughItsInformation) {
    // Reads the mask, the source and the rows while the drop is being accepted, then leaves the
    // recording and the answer to the base class.
    struct Reader : RecordingDataSource {
        DragOperation maskSeen = 0;
        Foundation::Object* sourceSeen = nullptr;
        std::optional<Foundation::Value> rowsSeen;
        bool tableViewAcceptDrop(TableView& t, DraggingInfo& info, std::int32_t row,
                                 TableViewDropOperation position) override {
            maskSeen = info.draggingSourceOperationMask();
            sourceSeen = info.draggingSource();
            rowsSeen = info.draggingPasteboard().propertyListForType("RowsType");
            return RecordingDataSource::tableViewAcceptDrop(t, info, row, position);
        }
    } reader;
    // Replaces the fixture's data source on the target. The registered types belong to the table
    // and stay, so RowsType is still taken.
    target.setDataSource(&reader);
    OfferingTable chosen(48, kDragOperationNone, true);
    RecordingDataSource chosenData;
    chosenData.rows = {"Path", "Title", "Width"};
    chosen.setDataSource(&chosenData);

    auto session = chosen.beginDrag({0, 2});
    ASSERT_NE(session, nullptr);
    // Alt alone would narrow 48 to none and the drop would fail. The source ignores modifier keys,
    // so the receiver sees 48 unchanged.
    session->setModifierFlags(kAlternateKeyMask);
    session->placeOver(target, 0, TableViewDropOperation::Above);
    EXPECT_TRUE(session->drop());
    EXPECT_EQ(reader.maskSeen, 48u);
    EXPECT_EQ(reader.sourceSeen, &chosen);
    ASSERT_TRUE(reader.rowsSeen);
    EXPECT_EQ(*reader.rowsSeen, Foundation::Value(Foundation::Value::List{0, 2}));
}

}  // namespace
