// Windows and sheets: showing, hiding, attaching and ending, and what the observers hear of it.
#include <memory>

#include <gtest/gtest.h>

#include "AppKit/Window.h"
#include "TestSupport.h"

namespace {

using namespace AppKit;
using AppKitTest::RecordingObserver;

// Four calls but two changes: the first show and the first hide. The repeated call of each finds
// the window already in that state.
TEST(AppKitWindow, ShowingAndHidingTellTheObserversOfRealChangesOnly) {
    Window window;
    RecordingObserver observer;
    window.makeKeyAndOrderFront(nullptr);
    window.makeKeyAndOrderFront(nullptr);
    EXPECT_TRUE(window.isVisible());
    window.orderOut(nullptr);
    window.orderOut(nullptr);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(observer.windowChanges(window), 2);
}

// Each test gets a fresh fixture and so fresh windows, but the application is one shared object.
// Any observer a test adds must be gone when the test ends.
class AppKitSheetTest : public testing::Test {
protected:
    Application& app = Application::shared();
    Window dialog;
    Window sheet;
};

// The counts are running totals for the sheet: attaching and showing together make one change,
// ending makes the second, and ordering out the third.
TEST_F(AppKitSheetTest, BeginAttachesAndShowsEndDetachesAndLeavesItShown) {
    RecordingObserver observer;
    app.beginSheet(sheet, &dialog);
    EXPECT_EQ(dialog.attachedSheet(), &sheet);
    EXPECT_EQ(sheet.sheetParent(), &dialog);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(observer.windowChanges(sheet), 1);

    app.endSheet(sheet);
    EXPECT_EQ(dialog.attachedSheet(), nullptr);
    EXPECT_EQ(sheet.sheetParent(), nullptr);
    // Ending a sheet only breaks the link; the caller must still call orderOut to hide it.
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(observer.windowChanges(sheet), 2);

    sheet.orderOut(nullptr);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(observer.windowChanges(sheet), 3);
}

// The export run ends and orders out a sheet that its cancel control may already have closed.
TEST_F(AppKitSheetTest, EndingASheetThatIsNotAttachedDoesNothing) {
    app.beginSheet(sheet, &dialog);
    app.endSheet(sheet);
    sheet.orderOut(nullptr);
    // Created after the first close, so only the repeated end and orderOut could be counted.
    RecordingObserver observer;
    app.endSheet(sheet);
    sheet.orderOut(nullptr);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(observer.windowChanges(sheet), 0);
}

// Covers no parent, and then the sheet named as its own parent, which must not link it to itself.
TEST_F(AppKitSheetTest, ASheetForNoWindowIsShownOnItsOwn) {
    app.beginSheet(sheet, nullptr);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.sheetParent(), nullptr);
    app.beginSheet(sheet, &sheet);
    EXPECT_EQ(sheet.attachedSheet(), nullptr) << "a window is not its own sheet";
}

// The later sheet replaces the earlier one, whose parent link must be cleared as well. Moving
// second to another window then empties the dialog's side of the link.
TEST_F(AppKitSheetTest, AWindowCarriesOneSheet) {
    Window second;
    app.beginSheet(sheet, &dialog);
    app.beginSheet(second, &dialog);
    EXPECT_EQ(dialog.attachedSheet(), &second);
    EXPECT_EQ(sheet.sheetParent(), nullptr);

    Window other;
    app.beginSheet(second, &other);
    EXPECT_EQ(dialog.attachedSheet(), nullptr) << "moving a sheet takes it off its former window";
    EXPECT_EQ(other.attachedSheet(), &second);
}

// The link runs both ways, so each side is destroyed in turn while the other lives on to be
// checked.
TEST_F(AppKitSheetTest, DestroyingEitherWindowUnhooksTheSheet) {
    auto parent = std::make_unique<Window>();
    app.beginSheet(sheet, parent.get());
    parent.reset();
    EXPECT_EQ(sheet.sheetParent(), nullptr);

    auto child = std::make_unique<Window>();
    app.beginSheet(*child, &dialog);
    child.reset();
    EXPECT_EQ(dialog.attachedSheet(), nullptr);
}

// Adding the counter twice still gives one call for the show, and a single remove is enough to
// silence the hide, so the total is 1. A null observer is ignored.
TEST(AppKitApplication, ObserversAreAddedOnceAndRemoved) {
    struct Counter : DisplayObserver {
        int calls = 0;
        void windowDidChange(Window&) override { ++calls; }
    } counter;
    Application& app = Application::shared();
    app.addObserver(&counter);
    app.addObserver(&counter);
    app.addObserver(nullptr);
    Window window;
    window.makeKeyAndOrderFront(nullptr);
    app.removeObserver(&counter);
    window.orderOut(nullptr);
    EXPECT_EQ(counter.calls, 1);
}

}  // namespace
