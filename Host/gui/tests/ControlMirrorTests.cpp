// Control mirrors: each widget shows its model control, follows its changes and forwards clicks.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <memory>

#include "AppKit/Control.h"
#include "AppKit/ProgressIndicator.h"
#include "GuiTestSupport.h"
#include "mirror/ControlMirrors.h"
#include "mirror/Mirror.h"

namespace {

using GuiTests::mirrorWidget;

/// Clicks a check box where a user does: on its indicator.
void clickIndicator(QCheckBox& box) {
    QStyleOptionButton option;
    option.initFrom(&box);
    // The style knows where the indicator is drawn. The centre of a wide box with a short title
    // may lie outside the part that reacts to clicks.
    const QRect indicator = box.style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, &box);
    QTest::mouseClick(&box, Qt::LeftButton, Qt::NoModifier, indicator.center());
}

/// A check box whose clicks change nothing in the model.
class InertSwitch final : public AppKit::Button {
public:
    // Overrides the button's own click handling, so a click is counted but the state stays as it
    // was.
    void performClick() override { ++clicks; }
    int clicks = 0;
};

// Puts one control of each kind into a box and mirrors the box once. The tests then change the
// model and look at the widgets, or act on the widgets and look at the model, without calling
// refresh themselves.
class ControlMirrorTest : public ::testing::Test {
protected:
    ControlMirrorTest() {
        box.setFrame({0, 0, 300, 200});
        push.setFrame({10, 10, 100, 24});
        push.setTitle("Copy All");
        push.setTarget(&target);
        push.setAction("clickedCopyAll:");
        check.setFrame({10, 40, 200, 20});
        check.setButtonType(AppKit::ButtonType::Switch);
        check.setTitle("Header row");
        check.setTarget(&target);
        check.setAction("toggled:");
        popUp.setFrame({10, 70, 160, 26});
        for (const char* title : {"CSV", "Plist", "Text"}) popUp.addItemWithTitle(title);
        popUp.selectItemAtIndex(0);
        popUp.setTarget(&target);
        popUp.setAction("exportFormatAction:");
        field.setFrame({10, 100, 280, 20});
        // Reaches past the box's frame: the box must grow to hold it.
        bar.setFrame({10, 180, 280, 30});
        // The list type is written out because pointers to different classes give the compiler no
        // common element type to deduce.
        for (AppKit::View* view : std::initializer_list<AppKit::View*>{&push, &check, &popUp, &field, &bar}) {
            box.addSubview(view);
        }
        // Built after all subviews are added. With no parent widget, the root belongs to the
        // unique_ptr.
        root.reset(mirror.build(box, nullptr));
    }

    GuiTests::ActionRecorder target;
    AppKit::Box box;
    AppKit::Button push;
    AppKit::Button check;
    AppKit::PopUpButton popUp;
    AppKit::TextField field;
    AppKit::ProgressIndicator bar;
    // The order of these members matters: root is destroyed first, while the mirror set its
    // widgets report to still exists, and the views go last because the widgets hold references to
    // them.
    QtMirror::Mirror mirror;
    std::unique_ptr<QWidget> root;
};

// Each cast gives null when the widget is of another kind, so a wrong mapping fails on its own
// line.
TEST_F(ControlMirrorTest, BuildsTheWidgetKindOfEachViewKind) {
    EXPECT_NE(dynamic_cast<QGroupBox*>(root.get()), nullptr);
    EXPECT_NE(mirrorWidget<QtMirror::ButtonMirror>(mirror, push), nullptr);
    EXPECT_NE(mirrorWidget<QCheckBox>(mirror, check), nullptr);
    EXPECT_NE(mirrorWidget<QComboBox>(mirror, popUp), nullptr);
    EXPECT_NE(mirrorWidget<QLabel>(mirror, field), nullptr);
    EXPECT_NE(mirrorWidget<QProgressBar>(mirror, bar), nullptr);
}

TEST_F(ControlMirrorTest, PlacesWidgetsAtTheirFramesAndTheBoxHoldsThemAll) {
    // Frames count from the contents corner, which a group box may inset by its border and title,
    // so the expected positions start there.
    const QPoint origin = root->contentsRect().topLeft();
    EXPECT_EQ(mirror.widgetOf(push)->geometry(), QRect(origin + QPoint(10, 10), QSize(100, 24)));
    EXPECT_EQ(mirror.widgetOf(popUp)->geometry(), QRect(origin + QPoint(10, 70), QSize(160, 26)));
    EXPECT_GE(root->width(), 300);
    // The bar ends at 180 + 30 = 210, past the box's frame height of 200, so this holds only if
    // the box has grown.
    EXPECT_TRUE(root->contentsRect().contains(mirror.widgetOf(bar)->geometry()));
}

TEST_F(ControlMirrorTest, PushButtonFollowsTitleAndEnabledState) {
    auto* button = mirrorWidget<QPushButton>(mirror, push);
    EXPECT_EQ(button->text(), "Copy All");
    push.setTitle("Clear");
    push.setEnabled(false);
    // Nothing runs between the setters and this check, so the widget has to follow the model at
    // once, not on a later turn of the event loop.
    EXPECT_EQ(button->text(), "Clear");
    EXPECT_FALSE(button->isEnabled());
    push.setEnabled(true);
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(ControlMirrorTest, ClickSendsTheActionOnceAndNotWhileDisabled) {
    auto* button = mirrorWidget<QPushButton>(mirror, push);
    QTest::mouseClick(button, Qt::LeftButton);
    // Asserted, not expected, because the next lines read element 0.
    ASSERT_EQ(target.actions.size(), 1u);
    EXPECT_EQ(target.actions[0].first, "clickedCopyAll:");
    EXPECT_EQ(target.actions[0].second, &push);
    push.setEnabled(false);
    QTest::mouseClick(button, Qt::LeftButton);
    // The count is still 1, so the click on the disabled button sent nothing.
    EXPECT_EQ(target.actions.size(), 1u);
}

TEST_F(ControlMirrorTest, CheckBoxShowsTheModelStateAndClickFlipsTheModel) {
    auto* checkBox = mirrorWidget<QCheckBox>(mirror, check);
    EXPECT_FALSE(checkBox->isChecked());
    clickIndicator(*checkBox);
    // Model and widget are both checked: the click must reach the model, and the model's new state
    // must come back to the box.
    EXPECT_EQ(check.state(), AppKit::ControlState::On);
    EXPECT_TRUE(checkBox->isChecked());
    ASSERT_EQ(target.actions.size(), 1u);
    EXPECT_EQ(target.actions[0].first, "toggled:");
    // The other direction: a change made in the model alone also clears the tick.
    check.setState(AppKit::ControlState::Off);
    EXPECT_FALSE(checkBox->isChecked());
}

TEST(CheckBoxMirror, NeverFlipsItselfWhenTheModelDoesNot) {
    InertSwitch inert;
    inert.setButtonType(AppKit::ButtonType::Switch);
    inert.setFrame({0, 0, 100, 20});
    QtMirror::Mirror mirror;
    std::unique_ptr<QWidget> widget(mirror.build(inert, nullptr));
    auto* box = dynamic_cast<QCheckBox*>(widget.get());
    ASSERT_NE(box, nullptr);
    clickIndicator(*box);
    // Shows that the click did arrive, so the unticked box below cannot be the result of a missed
    // click.
    EXPECT_EQ(inert.clicks, 1);
    EXPECT_FALSE(box->isChecked());
}

TEST_F(ControlMirrorTest, PopUpShowsItemsAndSelectionAndSendsOnlyTheUsersChoice) {
    auto* combo = mirrorWidget<QComboBox>(mirror, popUp);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(2), "Text");
    EXPECT_EQ(combo->currentIndex(), 0);

    // Down on the closed combo box moves from index 0 to 1, which is Plist, and counts as the
    // user's choice.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(popUp.indexOfSelectedItem(), 1);
    EXPECT_EQ(popUp.title(), "Plist");
    ASSERT_EQ(target.actions.size(), 1u);
    EXPECT_EQ(target.actions[0].first, "exportFormatAction:");

    popUp.selectItemAtIndex(2);
    EXPECT_EQ(combo->currentIndex(), 2);
    popUp.removeAllItems();
    popUp.addItemWithTitle("XHTML");
    popUp.selectItemAtIndex(0);
    ASSERT_EQ(combo->count(), 1);
    EXPECT_EQ(combo->itemText(0), "XHTML");
    // Still the one action from the key press: selecting, clearing and refilling through the model
    // must not come back as choices of the user.
    EXPECT_EQ(target.actions.size(), 1u);
}

TEST_F(ControlMirrorTest, TextFieldShowsItsTextAsPlainText) {
    field.setStringValue("<b>Photo</b> 3 of 10");
    auto* label = mirrorWidget<QLabel>(mirror, field);
    EXPECT_EQ(label->text(), "<b>Photo</b> 3 of 10");
    // text() returns the raw string in either format, so only this check shows that the tags are
    // displayed and not rendered as bold.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(ControlMirrorTest, HiddenViewsHideTheirWidgets) {
    // isVisible is true only when the ancestors are shown too. Without this the first check would
    // pass for the wrong reason and the second would fail.
    root->show();
    push.setHidden(true);
    EXPECT_FALSE(mirror.widgetOf(push)->isVisible());
    push.setHidden(false);
    EXPECT_TRUE(mirror.widgetOf(push)->isVisible());
}

TEST_F(ControlMirrorTest, DisplayPaintsBeforeTheEventLoopRuns) {
    root->show();
    // Waits for the window to be on screen before counting starts, as an unexposed widget would
    // not be painted.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++paints;
            // Passes the event on, so the label still paints itself while it is counted.
            return QObject::eventFilter(watched, event);
        }
    } counter;
    QWidget* label = mirror.widgetOf(field);
    label->installEventFilter(&counter);
    field.setStringValue("Photo 1 of 2");
    field.display();
    // No event loop runs after display(), so a paint counted here was made during the calls above
    // and not left in the queue.
    EXPECT_GT(counter.paints, 0);
    label->removeEventFilter(&counter);
}

TEST(ProgressMirror, MapsTheModelValueOntoItsScale) {
    struct Case {
        bool indeterminate;
        double min, max, value;
        int expectedMax, expectedValue;  // a value of -1 is not looked at
    };
    // The value is scaled by its place in the range: 5 of 0 to 20 is a quarter, so 2500, and 20 of
    // 10 to 30 is half, so 5000. 25 of 20 is held at full. An empty range must give 0, with no
    // division by its zero length. The busy bar is recognised by a maximum of 0.
    const Case cases[] = {
        {true, 0, 20, 5, 0, -1},                                         // Qt's busy bar
        {false, 0, 20, 5, QtMirror::ProgressMirror::kSteps, 2500},       // the third of ten photos, before
        {false, 0, 20, 20, QtMirror::ProgressMirror::kSteps, 10000},     // full
        {false, 10, 30, 20, QtMirror::ProgressMirror::kSteps, 5000},     // a minimum other than zero
        {false, 0, 20, 25, QtMirror::ProgressMirror::kSteps, 10000},     // past the maximum
        {false, 0, 0, 0, QtMirror::ProgressMirror::kSteps, 0},           // no photos
    };
    for (const Case& c : cases) {
        AppKit::ProgressIndicator indicator;
        indicator.setFrame({0, 0, 200, 20});
        indicator.setIndeterminate(c.indeterminate);
        indicator.setMinValue(c.min);
        indicator.setMaxValue(c.max);
        indicator.setDoubleValue(c.value);
        // Declared after the indicator and before the widget, so each round destroys the widget,
        // then the mirror set, then the model.
        QtMirror::Mirror mirror;
        std::unique_ptr<QWidget> widget(mirror.build(indicator, nullptr));
        auto* bar = dynamic_cast<QProgressBar*>(widget.get());
        ASSERT_NE(bar, nullptr);
        // The range and value are printed because all cases share this line.
        EXPECT_EQ(bar->maximum(), c.expectedMax) << c.min << ".." << c.max << " at " << c.value;
        if (c.expectedValue >= 0) {
            EXPECT_EQ(bar->value(), c.expectedValue) << c.min << ".." << c.max << " at " << c.value;
        }
    }
}

TEST(Mirror, WidgetsOutliveTheirMirrorSetSafely) {
    AppKit::Button button;
    button.setTitle("Copy");
    auto mirror = std::make_unique<QtMirror::Mirror>();
    std::unique_ptr<QWidget> widget(mirror->build(button, nullptr));
    // The set goes while its widget lives on. When the widget is destroyed at the end of the test,
    // its destructor must not call a mirror set that is gone.
    mirror.reset();
    button.setTitle("Clear");  // nobody listens any more; the widget keeps what it showed
    EXPECT_EQ(dynamic_cast<QPushButton*>(widget.get())->text(), "Copy");
}

}  // namespace
