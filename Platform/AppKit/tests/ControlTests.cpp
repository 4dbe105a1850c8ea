// Controls: actions to targets, clicks on buttons and check boxes, pop-up menus.
#include <gtest/gtest.h>

#include "AppKit/Control.h"
#include "TestSupport.h"

namespace {

using namespace AppKit;
using AppKitTest::RecordingObserver;
using AppKitTest::RecordingTarget;

// Sending needs a target, an action, and a target that answers that action. The test adds these
// one at a time, and each attempt before the last must return false and leave the target uncalled.
TEST(AppKitControlAction, GoesToTheTargetWithTheControlAsSender) {
    RecordingTarget target({"clickedCopyAll:"});
    Button button;
    EXPECT_FALSE(button.sendAction()) << "no target";

    button.setTarget(&target);
    EXPECT_FALSE(button.sendAction()) << "no action";

    button.setAction("clickedClearAll:");
    EXPECT_FALSE(button.sendAction()) << "an action the target does not answer";
    EXPECT_TRUE(target.performed.empty());

    button.setAction("clickedCopyAll:");
    EXPECT_TRUE(button.sendAction());
    ASSERT_EQ(target.performed.size(), 1u);
    EXPECT_EQ(target.performed[0].first, "clickedCopyAll:");
    EXPECT_EQ(target.performed[0].second, &button);
}

TEST(AppKitButtonClick, FlipsACheckBoxAndSendsTheActionOnlyWhenEnabled) {
    struct Case {
        ButtonType type;
        bool enabled;
        ControlState before;
        ControlState after;
        bool sends;
    };
    // Only a Switch changes state on a click, and it flips both ways. A push button still sends
    // its action but stays Off. A disabled button of either type neither flips nor sends.
    const Case cases[] = {
        {ButtonType::MomentaryPush, true, ControlState::Off, ControlState::Off, true},
        {ButtonType::MomentaryPush, false, ControlState::Off, ControlState::Off, false},
        {ButtonType::Switch, true, ControlState::Off, ControlState::On, true},
        {ButtonType::Switch, true, ControlState::On, ControlState::Off, true},
        {ButtonType::Switch, false, ControlState::On, ControlState::On, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "switch " << (c.type == ButtonType::Switch) << ", enabled " << c.enabled
                                        << ", on " << (c.before == ControlState::On));
        // A new target for each case, so the count below belongs to a single click.
        RecordingTarget target({"toggle:"});
        Button button;
        button.setButtonType(c.type);
        button.setState(c.before);
        button.setEnabled(c.enabled);
        button.setTarget(&target);
        button.setAction("toggle:");
        button.performClick();
        EXPECT_EQ(button.state(), c.after);
        EXPECT_EQ(target.performed.size(), c.sends ? 1u : 0u);
    }
}

// Checks the order inside a click: the state flips first and the action goes out second. The
// reader takes the state from the sender while the action runs, and since it starts at Off, On can
// only have come from that call.
TEST(AppKitButtonClick, TheActionSeesTheFlippedState) {
    struct StateReader : Foundation::Object {
        ControlState seen = ControlState::Off;
        bool respondsToAction(std::string_view) const override { return true; }
        bool performAction(std::string_view, Foundation::Object* sender) override {
            // The cast to a reference throws if the sender is not a Button, so a wrong sender
            // cannot pass unnoticed.
            seen = dynamic_cast<Button&>(*sender).state();
            return true;
        }
    } reader;
    Button check;
    check.setButtonType(ButtonType::Switch);
    check.setTarget(&reader);
    check.setAction("exportKeysAction:");
    check.performClick();
    EXPECT_EQ(reader.seen, ControlState::On);
}

// A menu of three items with the tags 0, 1 and 3. The last tag differs from its index, 2, so a
// test that mixes up tag and index fails.
class AppKitPopUpTest : public testing::Test {
protected:
    void SetUp() override {
        popUp.addItemWithTitle("CSV");
        popUp.itemAtIndex(0)->tag = 0;
        popUp.addItemWithTitle("Property list");
        popUp.lastItem()->tag = 1;
        popUp.addItemWithTitle("XHTML");
        popUp.lastItem()->tag = 3;
        popUp.setTarget(&target);
        popUp.setAction("exportFormatAction:");
    }
    // Declared before the pop-up, so it is destroyed after it and the pop-up's target stays valid
    // for the pop-up's whole life.
    RecordingTarget target{{"exportFormatAction:"}};
    PopUpButton popUp;
};

TEST_F(AppKitPopUpTest, ItemsKeepTheirOrderAndTags) {
    ASSERT_EQ(popUp.numberOfItems(), 3);
    EXPECT_EQ(popUp.lastItem()->title, "XHTML");
    EXPECT_EQ(popUp.itemAtIndex(1)->tag, 1);
    EXPECT_EQ(popUp.itemAtIndex(3), nullptr);
    EXPECT_EQ(popUp.itemAtIndex(-1), nullptr);
    EXPECT_EQ(popUp.selectedItem(), nullptr) << "nothing is selected until something is";
}

TEST_F(AppKitPopUpTest, SelectionStaysWithinTheItems) {
    popUp.selectItemAtIndex(2);
    // Index 3 is one past the last item and is ignored, so item 2 stays selected. Index -1 is
    // different: it clears the selection.
    popUp.selectItemAtIndex(3);
    EXPECT_EQ(popUp.indexOfSelectedItem(), 2);
    popUp.selectItemAtIndex(-1);
    EXPECT_EQ(popUp.selectedItem(), nullptr);

    // Something must be selected before the removal, or the -1 below would prove nothing.
    popUp.selectItemAtIndex(1);
    popUp.removeAllItems();
    EXPECT_EQ(popUp.numberOfItems(), 0);
    EXPECT_EQ(popUp.indexOfSelectedItem(), -1);
    EXPECT_EQ(popUp.lastItem(), nullptr);
}

TEST_F(AppKitPopUpTest, SynchronisingTakesTheSelectedItemsTitle) {
    popUp.selectItemAtIndex(1);
    EXPECT_EQ(popUp.title(), "") << "selecting alone leaves the title";
    popUp.synchronizeTitleAndSelectedItem();
    EXPECT_EQ(popUp.title(), "Property list");
}

// Choosing does in one call what selecting, synchronising and sending do apart. Index 2 gives the
// tag 3 and the title "XHTML", and the action arrives with the pop-up as its sender.
TEST_F(AppKitPopUpTest, ChoosingSelectsSynchronisesAndSendsTheAction) {
    popUp.chooseItemAtIndex(2);
    EXPECT_EQ(popUp.selectedItem()->tag, 3);
    EXPECT_EQ(popUp.title(), "XHTML");
    ASSERT_EQ(target.performed.size(), 1u);
    EXPECT_EQ(target.performed[0].second, &popUp);
}

TEST_F(AppKitPopUpTest, ChoosingNothingOrInADisabledPopUpDoesNothing) {
    popUp.selectItemAtIndex(0);
    // Index 5 does not exist, so this fails on the index while the pop-up is still enabled. The
    // next choice has a valid index and fails only because the pop-up is disabled.
    popUp.chooseItemAtIndex(5);
    popUp.setEnabled(false);
    popUp.chooseItemAtIndex(1);
    popUp.performClick();
    EXPECT_EQ(popUp.indexOfSelectedItem(), 0);
    EXPECT_TRUE(target.performed.empty());
}

// The pop-up is enabled here, so the missing action comes from the click itself: the action is
// sent when an item is chosen, not when the menu opens.
TEST_F(AppKitPopUpTest, ClickingOpensTheMenuWithoutAnAction) {
    popUp.selectItemAtIndex(0);
    popUp.performClick();
    EXPECT_TRUE(target.performed.empty());
    EXPECT_EQ(popUp.state(), ControlState::Off);
}

TEST_F(AppKitPopUpTest, AddingAndRemovingItemsTellTheObservers) {
    // Created after SetUp has added its three items, so those are not counted. Of the three calls
    // below only two count, because the second removal finds the menu already empty.
    RecordingObserver observer;
    popUp.addItemWithTitle("Text");
    popUp.removeAllItems();
    popUp.removeAllItems();
    EXPECT_EQ(observer.changes(popUp), 2);
}

}  // namespace
