// The run loop: where a busy main thread lets input through.
#pragma once

#include <chrono>

namespace AppKit {

/// A source of input events, attached by a front end (a GUI's event queue, a test's script).
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual bool hasPendingInput() = 0;
    /// Handles pending input, returning by deadline at the latest.
    virtual void handlePendingInput(std::chrono::steady_clock::time_point deadline) = 0;
};

class RunLoop {
public:
    using Clock = std::chrono::steady_clock;

    static RunLoop& current();

    /// Handles what is pending and returns by deadline at the latest; returns at once when nothing
    /// is pending or no input source is attached. It never waits for input that has not arrived.
    void runUntil(Clock::time_point deadline);
    /// runUntil(now + interval).
    void runFor(std::chrono::duration<double> interval);

    /// Attaches source (none detaches) and answers the one attached before.
    InputSource* setInputSource(InputSource* source);

private:
    InputSource* mSource = nullptr;
};

}  // namespace AppKit
