// Handing Qt a turn inside the model's run-loop pumps.
#include "mirror/QtInputSource.h"

#include <QCoreApplication>
#include <algorithm>

namespace QtMirror {

bool QtInputSource::hasPendingInput() { return Clock::now() - mLastHandled >= kFrame; }

void QtInputSource::handlePendingInput(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // processEvents with a time limit returns as soon as nothing is left; it does not wait.
    QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(std::max<std::int64_t>(0, left.count())));
    mLastHandled = Clock::now();
}

}  // namespace QtMirror
