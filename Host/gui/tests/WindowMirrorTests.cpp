// Sheets as window-modal dialogs, kept live by the run loop's Qt input source while the thread is busy.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <memory>

#include "AppKit/Control.h"
#include "AppKit/ProgressIndicator.h"
#include "AppKit/RunLoop.h"
#include "AppKit/Window.h"
#include "mirror/Mirror.h"
#include "mirror/QtInputSource.h"
#include "mirror/WindowMirror.h"

namespace {

/// Ends the sheet it is the Cancel button's target of, as the plug-in's cancelExportAction: does.
class SheetCloser final : public Foundation::Object {
public:
    // Keeps only a reference, so the sheet has to outlive this object.
    explicit SheetCloser(AppKit::Window& sheet) : mSheet(sheet) {}
    bool respondsToAction(std::string_view name) const override { return name == "cancelExportAction:"; }
    bool performAction(std::string_view name, Foundation::Object* sender) override {
        (void)sender;
        if (name != "cancelExportAction:") return false;
        // Ending the sheet and taking it off screen are separate steps; the tests that close a
        // sheet directly make the same two calls in this order.
        AppKit::Application::shared().endSheet(mSheet);
        mSheet.orderOut(this);
        return true;
    }

private:
    AppKit::Window& mSheet;
};

class WindowMirrorTest : public ::testing::Test {
protected:
    // Binding closer to sheet here relies on sheet being declared before it, since members are
    // built in declaration order.
    WindowMirrorTest() : closer(sheet) {
        hostContent.setFrame({0, 0, 300, 200});
        host.setContentView(&hostContent);
        content.setFrame({0, 0, 320, 110});
        bar.setFrame({20, 20, 280, 20});
        status.setFrame({20, 50, 280, 20});
        cancel.setFrame({220, 76, 80, 26});
        cancel.setTitle("Cancel");
        cancel.setTarget(&closer);
        cancel.setAction("cancelExportAction:");
        // addSubview only links the views and takes no ownership; the fixture's members keep them
        // alive.
        for (AppKit::View* view : std::initializer_list<AppKit::View*>{&bar, &status, &cancel}) content.addSubview(view);
        sheet.setContentView(&content);
        mirror.setHostWindow(host, hostWidget);
        hostWidget.resize(400, 300);
        hostWidget.show();
    }
    // Runs before any member is destroyed, so a sheet left open by a test, as in
    // OnlyTheModelClosesASheet, is ordered out while the mirror and the views still exist.
    ~WindowMirrorTest() override {
        if (sheet.isVisible()) sheet.orderOut(nullptr);
    }

    AppKit::Window host;
    AppKit::View hostContent;
    AppKit::Window sheet;
    AppKit::View content;
    AppKit::ProgressIndicator bar;
    AppKit::TextField status;
    AppKit::Button cancel;
    SheetCloser closer;
    QWidget hostWidget;
    // Declared last so that it is destroyed first, while the widget and the model objects it was
    // given are still there.
    QtMirror::Mirror mirror;
};

TEST_F(WindowMirrorTest, ABegunSheetIsAWindowModalDialogOverTheHost) {
    // No dialog exists for the sheet until beginSheet; the fixture's setHostWindow call alone does
    // not make one.
    EXPECT_EQ(mirror.mirrorOf(sheet), nullptr);
    AppKit::Application::shared().beginSheet(sheet, &host);
    QtMirror::WindowMirror* dialog = mirror.mirrorOf(sheet);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->parentWidget(), &hostWidget);
    ASSERT_NE(mirror.widgetOf(bar), nullptr);
    EXPECT_TRUE(dialog->isAncestorOf(mirror.widgetOf(bar)));

    AppKit::Application::shared().endSheet(sheet);
    sheet.orderOut(nullptr);
    // Reading dialog here requires that ordering out hides the dialog without deleting it.
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(WindowMirrorTest, OnlyTheModelClosesASheet) {
    AppKit::Application::shared().beginSheet(sheet, &host);
    QtMirror::WindowMirror* dialog = mirror.mirrorOf(sheet);
    ASSERT_NE(dialog, nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
    // QWidget::close() returns false when the widget refuses its close event, so this checks the
    // refusal itself as well as the visibility below.
    EXPECT_FALSE(dialog->close());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(sheet.isVisible());
}

TEST_F(WindowMirrorTest, CancelClickedDuringARunLoopPumpEndsTheSheet) {
    AppKit::Application::shared().beginSheet(sheet, &host);
    auto* button = dynamic_cast<QPushButton*>(mirror.widgetOf(cancel));
    ASSERT_NE(button, nullptr);
    // The click waits in Qt's queue until the busy thread pumps the run loop.
    QMetaObject::invokeMethod(button, [button] { button->click(); }, Qt::QueuedConnection);
    QtMirror::QtInputSource input;
    // The run loop outlives this test while input is a local, so the former source is kept and put
    // back before input goes out of scope.
    AppKit::InputSource* previous = AppKit::RunLoop::current().setInputSource(&input);
    // The 10 ms is an upper bound, not a wait for input: the click has to be queued before this
    // call, because runFor returns at once when nothing is pending.
    AppKit::RunLoop::current().runFor(std::chrono::milliseconds(10));
    AppKit::RunLoop::current().setInputSource(previous);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_FALSE(mirror.mirrorOf(sheet)->isVisible());
}

}  // namespace
