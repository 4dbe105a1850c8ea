// The frame pacer: a burst of model changes paints a few times, and the last state is what shows.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <chrono>

#include "AppKit/ProgressIndicator.h"
#include "AppKit/View.h"
#include "AppKit/Window.h"
#include "mirror/ControlMirrors.h"
#include "mirror/FramePacer.h"
#include "mirror/Mirror.h"
#include "mirror/WindowMirror.h"

namespace {

using QtMirror::FramePacer;
using namespace std::chrono_literals;

/// Counts a widget's paint events and what it showed in the last one.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QProgressBar& bar) : mBar(bar) { bar.installEventFilter(this); }
    int paints = 0;
    int lastPaintedValue = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &mBar && event->type() == QEvent::Paint) {
            ++paints;
            lastPaintedValue = mBar.value();
        }
        return false;
    }

private:
    QProgressBar& mBar;
};

TEST(FramePacerTest, PaintsAtOnceAfterAQuietFrameAndOnceMoreAtTheFramesEnd) {
    FramePacer::Clock::time_point now{1h};
    FramePacer pacer([&] { return now; });
    QProgressBar bar;
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    PaintCounter counter(bar);

    bar.setValue(10);
    pacer.paintSoon(bar);  // the first request in a frame paints at once
    EXPECT_EQ(pacer.flushCount(), 1);
    EXPECT_EQ(counter.lastPaintedValue, 10);

    for (int value = 11; value <= 60; ++value) {  // the rest of the frame: nothing is painted
        now += 100us;
        bar.setValue(value);
        pacer.paintSoon(bar);
    }
    EXPECT_EQ(pacer.flushCount(), 1);
    EXPECT_TRUE(pacer.isWaiting());

    now += FramePacer::kFrame;  // the next request past the frame paints the latest state
    bar.setValue(61);
    pacer.paintSoon(bar);
    EXPECT_EQ(pacer.flushCount(), 2);
    EXPECT_EQ(counter.lastPaintedValue, 61);
    EXPECT_FALSE(pacer.isWaiting());
}

TEST(FramePacerTest, TheLastRequestOfABurstIsPaintedWhenQtRunsAgain) {
    FramePacer::Clock::time_point now{1h};
    FramePacer pacer([&] { return now; });
    QProgressBar bar;
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    bar.setValue(1);
    pacer.paintSoon(bar);
    PaintCounter counter(bar);
    bar.setValue(2);
    pacer.paintSoon(bar);
    ASSERT_TRUE(pacer.isWaiting());
    now += FramePacer::kFrame;
    // Qt's own painting may come first; either way the last value ends on screen.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !pacer.isWaiting(); }, 1000));
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.lastPaintedValue, 2);
}

TEST(FramePacerTest, ABurstOfModelChangesGivesFewPaintsAndShowsTheLastState) {
    AppKit::Window window;
    AppKit::View content;
    content.setFrame({0, 0, 300, 60});
    AppKit::ProgressIndicator indicator;
    indicator.setFrame({10, 20, 280, 20});
    indicator.setIndeterminate(false);
    indicator.setMinValue(0);
    indicator.setMaxValue(2000);
    content.addSubview(&indicator);
    window.setContentView(&content);
    QtMirror::Mirror mirror;
    window.makeKeyAndOrderFront(nullptr);
    QtMirror::WindowMirror* shown = mirror.mirrorOf(window);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shown));
    QCoreApplication::processEvents();
    auto* bar = dynamic_cast<QProgressBar*>(mirror.widgetOf(indicator));
    ASSERT_NE(bar, nullptr);
    PaintCounter counter(*bar);

    // As the export run does: a change, then display, with Qt given no turn in between.
    const auto start = std::chrono::steady_clock::now();
    for (int step = 1; step <= 2000; ++step) {
        indicator.setDoubleValue(step);
        indicator.display();
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // At most one painting per frame that began during the burst.
    const auto frames = elapsed / FramePacer::kFrame + 1;
    EXPECT_LE(counter.paints, frames) << "over " << std::chrono::duration<double>(elapsed).count() << " s";
    EXPECT_GE(counter.paints, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.lastPaintedValue == QtMirror::ProgressMirror::kSteps; }, 1000));
    window.orderOut(nullptr);
    window.setContentView(nullptr);
}

}  // namespace
