// The run loop: pending input is handled, nothing is waited for.
#include <cmath>
#include <deque>
#include <functional>

#include <gtest/gtest.h>

#include "AppKit/RunLoop.h"

namespace {

using AppKit::InputSource;
using AppKit::RunLoop;
using Clock = RunLoop::Clock;
using namespace std::chrono_literals;

/// Input as a script: each entry is one event, handled one per call.
class ScriptedInput : public InputSource {
public:
    // The front is the next event. An event may append to the script or detach the source while it
    // runs.
    std::deque<std::function<void()>> script;
    int pendingAsked = 0;
    int handled = 0;
    std::vector<Clock::time_point> deadlines;

    bool hasPendingInput() override {
        ++pendingAsked;
        return !script.empty();
    }
    // Needs a non-empty script, since front() on an empty deque is undefined; the run loop has to
    // ask hasPendingInput first.
    void handlePendingInput(Clock::time_point deadline) override {
        deadlines.push_back(deadline);
        ++handled;
        // The event leaves the script before it runs, so whatever it does there applies only to
        // the events still to come.
        auto event = std::move(script.front());
        script.pop_front();
        event();
    }
};

// Attaches a source to the current run loop for one test, and puts back what was there.
class AppKitRunLoopTest : public testing::Test {
protected:
    void SetUp() override { previous = RunLoop::current().setInputSource(&input); }
    void TearDown() override { RunLoop::current().setInputSource(previous); }
    ScriptedInput input;
    InputSource* previous = nullptr;
};

TEST_F(AppKitRunLoopTest, ReturnsWithoutHandlingWhenNothingIsPending) {
    // A far deadline: a loop that waited for input would never come back.
    RunLoop::current().runUntil(Clock::now() + 24h);
    EXPECT_EQ(input.handled, 0);
    // Asked exactly once: one "no" ends the run, without polling until the deadline.
    EXPECT_EQ(input.pendingAsked, 1);
}

TEST_F(AppKitRunLoopTest, HandlesEverythingPendingAndPassesTheDeadline) {
    int events = 0;
    input.script = {[&] { ++events; }, [&] { ++events; }, [&] { ++events; }};
    const Clock::time_point deadline = Clock::now() + 24h;
    RunLoop::current().runUntil(deadline);
    EXPECT_EQ(events, 3);
    ASSERT_EQ(input.deadlines.size(), 3u);
    EXPECT_EQ(input.deadlines[0], deadline);
}

TEST_F(AppKitRunLoopTest, InputThatArrivesWhileHandlingIsHandledToo) {
    int second = 0;
    // When the outer event runs, the script is already empty, and it then adds the inner one. The
    // loop finds that only if it asks again after each event.
    input.script = {[&] { input.script.push_back([&] { ++second; }); }};
    RunLoop::current().runFor(24h);
    EXPECT_EQ(second, 1);
    EXPECT_TRUE(input.script.empty());
}

TEST_F(AppKitRunLoopTest, AHandlerThatDetachesTheSourceEndsTheRun) {
    // The first event detaches the source, so the second must stay in the script: one handled, one
    // left.
    input.script = {[] { RunLoop::current().setInputSource(nullptr); }, [] {}};
    RunLoop::current().runFor(24h);
    EXPECT_EQ(input.handled, 1);
    EXPECT_EQ(input.script.size(), 1u);
}

TEST_F(AppKitRunLoopTest, APassedDeadlineHandlesNothing) {
    // Three deadlines that leave no time: a moment already past, a negative interval, and NaN,
    // which compares false with every number and so needs care in a range check.
    input.script = {[] {}};
    RunLoop::current().runUntil(Clock::now() - 1s);
    RunLoop::current().runFor(-1s);
    RunLoop::current().runFor(std::chrono::duration<double>(std::nan("")));
    EXPECT_EQ(input.handled, 0);
}

TEST_F(AppKitRunLoopTest, AnIntervalTooLongForTheClockMeansNoDeadline) {
    input.script = {[] {}, [] {}};
    // 1e300 seconds is far beyond what the clock can count, and a direct conversion would
    // overflow. The source is expected to see the largest time point instead.
    RunLoop::current().runFor(std::chrono::duration<double>(1e300));
    EXPECT_EQ(input.handled, 2);
    EXPECT_EQ(input.deadlines[0], Clock::time_point::max());
}

TEST_F(AppKitRunLoopTest, ASourceThatStaysPendingIsServedUntilTheDeadline) {
    // Never runs out of input, so only the deadline can end this run.
    struct Busy : InputSource {
        int handled = 0;
        bool hasPendingInput() override { return true; }
        void handlePendingInput(Clock::time_point) override { ++handled; }
    } busy;
    RunLoop::current().setInputSource(&busy);
    RunLoop::current().runFor(2ms);
    // How many calls fit into 2 ms depends on the machine, so only a minimum is checked.
    EXPECT_GE(busy.handled, 1);
}

TEST(AppKitRunLoop, WithoutASourceReturnsAtOnce) {
    InputSource* previous = RunLoop::current().setInputSource(nullptr);
    RunLoop::current().runUntil(Clock::now() + 24h);
    ScriptedInput input;
    // setInputSource returns the source it replaces: null here, and &input in the next line, which
    // also restores the original source.
    EXPECT_EQ(RunLoop::current().setInputSource(&input), nullptr);
    EXPECT_EQ(RunLoop::current().setInputSource(previous), &input);
}

}  // namespace
