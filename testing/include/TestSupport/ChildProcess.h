// Code run in a process of its own, for what another program does meanwhile (holding a lock on a file)
// or what another user may do.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace TestSupport {

/// Runs body in a forked child; what body answers is the child's exit status. The child tells the test
/// when it is ready (a lock taken), may tell it lines of text, and may wait until the test releases it;
/// it never outlives the test's process. body runs no test assertions: it tells what it found instead.
class ChildProcess {
public:
    explicit ChildProcess(const std::function<int(ChildProcess& self)>& body);
    /// Releases the child and waits for it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // In the test:
    /// Waits until the child called ready(); false when it ended first.
    bool waitUntilReady();
    /// Lets the child go on from waitForRelease().
    void release();
    /// Releases the child and waits for its end: its exit status, or -1 when it did not exit.
    int wait();
    /// What the child told (tell()), once it told it.
    const std::string& heard() const { return mHeard; }

    // In the child:
    void ready();
    void tell(const std::string& text);
    /// Waits until the test calls release() or ends.
    void waitForRelease();

private:
    // Reads what the child tells until it is ready (untilReady) or has ended.
    bool listen(bool untilReady);

    pid_t mChild = -1;
    int mFromChild = -1;  // the child's lines and its ready mark
    int mToChild = -1;    // closed to release it
    int mStatus = -1;
    std::string mHeard;
};

/// Gives up root for the unprivileged user nobody (65534), so that a file's permissions hold as for any
/// user; does nothing when not root. An error message when it cannot.
std::string dropRoot();

}  // namespace TestSupport
