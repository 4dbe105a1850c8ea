// Frame pacing: one synchronous painting per window and frame, the latest state last.
#include "mirror/FramePacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>

namespace QtMirror {

FramePacer::FramePacer(std::function<Clock::time_point()> now, QObject* parent)
    : QObject(parent), mNow(std::move(now)) {
    mTimer.setSingleShot(true);
    connect(&mTimer, &QTimer::timeout, this, [this] { flush(); });
}

void FramePacer::paintSoon(QWidget& widget) {
    // Marked dirty now, so that Qt's own painting, whenever it comes first, shows it too.
    widget.update();
    if (std::find(mWaiting.begin(), mWaiting.end(), &widget) == mWaiting.end()) mWaiting.emplace_back(&widget);
    const Clock::duration since = mNow() - mLastFlush;
    if (since >= kFrame) {
        flush();
        return;
    }
    if (!mTimer.isActive()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(kFrame - since);
        mTimer.start(left);
    }
}

void FramePacer::flush() {
    mTimer.stop();
    std::vector<QWidget*> windows;
    for (const QPointer<QWidget>& widget : mWaiting) {
        if (widget.isNull() || !widget->isVisible()) continue;
        QWidget* window = widget->window();
        if (std::find(windows.begin(), windows.end(), window) == windows.end()) windows.push_back(window);
    }
    mWaiting.clear();
    mLastFlush = mNow();
    if (windows.empty()) return;
    ++mFlushes;
    // Texts that grew since Qt last ran are laid out before they are painted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // An update request handled at once paints every dirty region of the window in one pass, as
    // repaint() would for each widget in turn.
    for (QWidget* window : windows) {
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(window, &request);
    }
}

}  // namespace QtMirror
