// Files to remove should SIGINT, SIGTERM or SIGHUP end the process while they are being written.
#pragma once

namespace Foundation::detail {

/// Remembers the file name in the folder dirFd (which must stay open) until forgotten, and installs
/// the signal handler that removes it; answers the slot to forget, or -1 when every slot is taken.
int rememberPendingFile(int dirFd, const char* name);
/// Forgets the file of that slot (nothing for -1).
void forgetPendingFile(int slot);

}  // namespace Foundation::detail
