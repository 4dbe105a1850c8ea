// The frame pacer: paints what the model told to draw now, at most once a frame.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <functional>
#include <vector>

class QWidget;

namespace QtMirror {

/// The model redraws a view at once after each change, many times a frame during a busy run.
/// The pacer keeps such widgets painted at most once per frame: the first request after a frame
/// without painting paints at once; later ones wait for the frame's end, when the next request, or
/// a timer once Qt runs again, paints the latest state of every widget waiting.
class FramePacer final : public QObject {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kFrame{16};

    /// now stands in for the clock in tests.
    explicit FramePacer(std::function<Clock::time_point()> now = &Clock::now, QObject* parent = nullptr);

    /// Asks for widget to be painted now, or as soon as a frame has passed since the last painting.
    void paintSoon(QWidget& widget);
    /// Paints every widget that waits, at once.
    void flush();
    /// Whether widgets wait for the frame's end.
    bool isWaiting() const { return !mWaiting.empty(); }
    /// How often the pacer has painted.
    int flushCount() const { return mFlushes; }

private:
    std::function<Clock::time_point()> mNow;
    std::vector<QPointer<QWidget>> mWaiting;
    QTimer mTimer;
    Clock::time_point mLastFlush{};
    int mFlushes = 0;
};

}  // namespace QtMirror
