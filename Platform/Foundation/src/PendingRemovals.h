// Files to remove should SIGINT, SIGTERM or SIGHUP end the process while they are being written.
#pragma once

#include <signal.h>

namespace Foundation::detail {

/// Holds back, on this thread while it lives, the signals whose handler removes pending files, so that
/// a file can be made and then remembered with no such signal in between; one that came meanwhile is
/// handled as this ends.
class RemovalSignalsHeld {
public:
    RemovalSignalsHeld();
    ~RemovalSignalsHeld();
    RemovalSignalsHeld(const RemovalSignalsHeld&) = delete;
    RemovalSignalsHeld& operator=(const RemovalSignalsHeld&) = delete;

private:
    sigset_t mPrevious;
};

/// Remembers the file name in the folder dirFd (which must stay open) until forgotten, and installs the
/// signal handler that removes it; answers the slot to forget, or -1 when every slot is taken. Only a
/// file this process has made may be remembered: a signal removes whatever has the name.
int rememberPendingFile(int dirFd, const char* name);
/// Forgets the file of that slot (nothing for -1).
void forgetPendingFile(int slot);

}  // namespace Foundation::detail
