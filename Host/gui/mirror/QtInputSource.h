// The run loop's input source over Qt's event queue: keeps windows live while the main thread is busy.
#pragma once

#include <chrono>

#include "AppKit/RunLoop.h"

namespace QtMirror {

/// Lets Qt handle its events when the model's run loop is pumped. Qt 6 cannot say whether events
/// are waiting, so input counts as pending once a frame's time has passed since Qt last ran:
/// asking costs a clock read, and a busy loop still hands Qt a turn every frame.
class QtInputSource final : public AppKit::InputSource {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kFrame{16};

    bool hasPendingInput() override;
    /// Runs Qt's pending events for the time left before deadline; never waits for new ones.
    void handlePendingInput(Clock::time_point deadline) override;

private:
    Clock::time_point mLastHandled{};
};

}  // namespace QtMirror
