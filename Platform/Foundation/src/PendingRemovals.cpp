// A fixed table of file names that a signal handler can read without locks or allocation.
#include "PendingRemovals.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace Foundation::detail {
namespace {

// Keeps the names of half-written files where a signal handler can find and unlink them before the
// signal takes its earlier course. A slot goes from free to filling to held and back to free, and
// the handler reads only held ones, so it never sees a partly copied name. The first file
// remembered installs the handler; callers hold the signals back while they create a file and
// remember it.
constexpr int kSlots = 32;
constexpr int kFree = 0;
constexpr int kFilling = 1;
constexpr int kHeld = 2;

struct Slot {
    std::atomic<int> state{kFree};
    int dirFd = -1;
    char name[NAME_MAX + 1] = {};
};

Slot sSlots[kSlots];

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Parallel to kSignals: entry i is the action that was in force for signal i.
struct sigaction sPrevious[std::size(kSignals)];

void removePendingFiles(int number, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    for (Slot& slot : sSlots)
        if (slot.state.load(std::memory_order_acquire) == kHeld) ::unlinkat(slot.dirFd, slot.name, 0);
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        if (kSignals[i] != number) continue;
        const struct sigaction& previous = sPrevious[i];
        // sa_handler and sa_sigaction may share storage, so this flag decides which of them is
        // valid.
        if (previous.sa_flags & SA_SIGINFO) {
            previous.sa_sigaction(number, info, context);
        } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
            previous.sa_handler(number);
        } else {
            // The default action, once this handler returns and the signal is unblocked.
            ::sigaction(number, &previous, nullptr);
            ::raise(number);
        }
    }
    errno = savedErrno;
}

void installHandler() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
        struct sigaction current {};
        if (::sigaction(kSignals[i], nullptr, &current) != 0) continue;
        // A process that ignores the signal goes on writing; nothing to clean up then.
        if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
        // Saved before the new handler goes in, since a signal may arrive at once and the handler
        // reads this entry.
        sPrevious[i] = current;
        struct sigaction mine {};
        mine.sa_sigaction = removePendingFiles;
        mine.sa_flags = SA_SIGINFO | SA_RESTART;
        // Blocks other signals while the handler runs, so the three cannot interrupt one another's
        // removals on this thread.
        sigfillset(&mine.sa_mask);
        ::sigaction(kSignals[i], &mine, nullptr);
    }
}

}  // namespace

RemovalSignalsHeld::RemovalSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int number : kSignals) sigaddset(&held, number);
    ::pthread_sigmask(SIG_BLOCK, &held, &mPrevious);
}

// Restores the earlier mask instead of unblocking, so signals the caller had already blocked stay
// blocked.
RemovalSignalsHeld::~RemovalSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &mPrevious, nullptr); }

int rememberPendingFile(int dirFd, const char* name) {
    static std::once_flag installed;
    std::call_once(installed, installHandler);
    const std::size_t length = std::strlen(name);
    if (length > NAME_MAX) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        // Claims the slot atomically, so two threads cannot fill the same one. A failed exchange
        // overwrites expected, which is why it is set anew for each slot.
        if (!sSlots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) continue;
        sSlots[i].dirFd = dirFd;
        std::memcpy(sSlots[i].name, name, length + 1);
        sSlots[i].state.store(kHeld, std::memory_order_release);
        return i;
    }
    // The file is still usable; it merely goes without removal on a signal.
    return -1;
}

void forgetPendingFile(int slot) {
    if (slot >= 0 && slot < kSlots) sSlots[slot].state.store(kFree, std::memory_order_release);
}

}  // namespace Foundation::detail
