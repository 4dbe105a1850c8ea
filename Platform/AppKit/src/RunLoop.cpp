// The run loop: hands pending input to the attached source, never waiting for more.
#include "AppKit/RunLoop.h"

namespace AppKit {

RunLoop& RunLoop::current() {
    thread_local RunLoop loop;
    return loop;
}

void RunLoop::runUntil(Clock::time_point deadline) {
    // The source is read again each round: a handler may detach or replace it.
    while (mSource != nullptr && Clock::now() < deadline && mSource->hasPendingInput()) {
        mSource->handlePendingInput(deadline);
    }
}

void RunLoop::runFor(std::chrono::duration<double> interval) {
    const Clock::time_point now = Clock::now();
    const double seconds = interval.count();
    if (!(seconds > 0)) {
        runUntil(now);
        return;
    }
    // Beyond about thirty years the sum could overflow the clock; that is no deadline at all.
    if (seconds >= 1e9) {
        runUntil(Clock::time_point::max());
        return;
    }
    runUntil(now + std::chrono::duration_cast<Clock::duration>(interval));
}

InputSource* RunLoop::setInputSource(InputSource* source) {
    InputSource* previous = mSource;
    mSource = source;
    return previous;
}

}  // namespace AppKit
