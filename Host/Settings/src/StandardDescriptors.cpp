// Holding the standard descriptors' numbers with /dev/null where the program was started without them.
#include "Settings/StandardDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace Settings {
namespace {

// Opens /dev/null on fd when it is closed, and tells whether it was. Called in order from 0, the
// lowest free number, which open takes, is fd itself.
bool holdIfClosed(int fd, int flags) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
    const int opened = ::open("/dev/null", flags | O_NOCTTY);
    if (opened >= 0 && opened != fd) {
        ::dup2(opened, fd);
        ::close(opened);
    }
    return true;
}

}  // namespace

ClosedStandardDescriptors holdStandardDescriptors() {
    ClosedStandardDescriptors closed;
    closed.input = holdIfClosed(STDIN_FILENO, O_WRONLY);
    closed.output = holdIfClosed(STDOUT_FILENO, O_RDONLY);
    closed.error = holdIfClosed(STDERR_FILENO, O_RDONLY);
    return closed;
}

}  // namespace Settings
