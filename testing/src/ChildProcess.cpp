// A forked child and its two pipes: one for what it tells, one that closes to release it.
#include "TestSupport/ChildProcess.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace TestSupport {
namespace {

// The byte that says the child is ready; text told never holds it.
constexpr char kReady = '\x06';
constexpr uid_t kNobody = 65534;

// Goes on after a short write or an interrupting signal; any other failure drops the rest of the
// text silently.
void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        done += static_cast<std::size_t>(written);
    }
}

}  // namespace

// After the fork both processes hold a copy of this object, and the same two fields hold opposite
// ends of the pipes. When a pipe or the fork fails, the fields stay or return to -1, so
// waitUntilReady() answers false and wait() answers -1.
ChildProcess::ChildProcess(const std::function<int(ChildProcess& self)>& body) {
    int fromChild[2], toChild[2];
    if (::pipe(fromChild) != 0) return;
    if (::pipe(toChild) != 0) {
        ::close(fromChild[0]);
        ::close(fromChild[1]);
        return;
    }
    mChild = ::fork();
    // The child must close its copy of the release pipe's write end: while it held one, its own
    // read in waitForRelease() would never see the end.
    if (mChild == 0) {
        ::close(fromChild[0]);
        ::close(toChild[1]);
        mFromChild = fromChild[1];
        mToChild = toChild[0];
        const int status = body(*this);
        // The test's own exit handlers are not the child's to run.
        ::_exit(status);
    }
    ::close(fromChild[1]);
    ::close(toChild[0]);
    mFromChild = fromChild[0];
    mToChild = toChild[1];
    if (mChild < 0) {
        ::close(mFromChild);
        ::close(mToChild);
        mFromChild = mToChild = -1;
    }
}

ChildProcess::~ChildProcess() { wait(); }

// One read may bring text and the mark together: "a", the mark and "b" add "ab" to mHeard. The end
// of the pipe closes it, so later calls return false at once.
bool ChildProcess::listen(bool untilReady) {
    char buffer[512];
    while (mFromChild >= 0) {
        const ssize_t got = ::read(mFromChild, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ::close(mFromChild);
            mFromChild = -1;
            return false;
        }
        const std::string text(buffer, static_cast<std::size_t>(got));
        const auto mark = text.find(kReady);
        mHeard += text.substr(0, mark);
        if (mark != std::string::npos) {
            mHeard += text.substr(mark + 1);
            // The pipe stays open here, so wait() can still collect what the child tells later.
            if (untilReady) return true;
        }
    }
    return false;
}

bool ChildProcess::waitUntilReady() { return listen(true); }

// Closing the pipe is itself the signal, and the -1 makes a second call harmless.
void ChildProcess::release() {
    if (mToChild >= 0) ::close(mToChild);
    mToChild = -1;
}

// The order matters: a child in waitForRelease() must be released before listen() can reach the
// pipe's end, and the pipe is drained before waitpid() so that a child blocked on a full pipe can
// finish.
int ChildProcess::wait() {
    release();
    listen(false);
    if (mChild > 0) {
        int status = 0;
        while (::waitpid(mChild, &status, 0) < 0 && errno == EINTR) {
        }
        mStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        // Later calls, the destructor's included, skip waitpid() and return the stored status.
        mChild = -1;
    }
    return mStatus;
}

void ChildProcess::ready() { writeAll(mFromChild, std::string(1, kReady)); }

void ChildProcess::tell(const std::string& text) { writeAll(mFromChild, text); }

// No byte is sent; read() returns 0 once the write end is closed, by release() or by the end of
// the test's process.
void ChildProcess::waitForRelease() {
    char byte = 0;
    for (;;) {
        const ssize_t got = ::read(mToChild, &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return;
    }
}

std::string dropRoot() {
    if (::geteuid() != 0) return {};
    // The groups and the group id go first, since after setuid() the process may no longer change
    // them.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
        return std::string("cannot become user 65534: ") + std::strerror(errno);
    return {};
}

}  // namespace TestSupport
