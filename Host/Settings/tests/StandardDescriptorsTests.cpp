// Holding the standard descriptors: in a child process started without some of them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "Settings/StandardDescriptors.h"

namespace {

// What the child found, one bit a fault; 0 when all is as it should be.
enum Fault : int {
    kWrongAnswer = 1,
    kNotDevNull = 2,
    kWrongDirection = 4,
    kUsable = 8,
    kOpenOneChanged = 16,
    kNumberTaken = 32,
};

int check(bool close0, bool close1, bool close2) {
    struct stat null {};
    if (::stat("/dev/null", &null) != 0) return kNotDevNull;
    struct stat kept[3] {};
    for (int fd = 0; fd < 3; ++fd) ::fstat(fd, &kept[fd]);
    const bool closing[3] = {close0, close1, close2};
    for (int fd = 0; fd < 3; ++fd)
        if (closing[fd]) ::close(fd);

    const Settings::ClosedStandardDescriptors closed = Settings::holdStandardDescriptors();
    int faults = 0;
    if (closed.input != close0 || closed.output != close1 || closed.error != close2) faults |= kWrongAnswer;
    for (int fd = 0; fd < 3; ++fd) {
        struct stat now {};
        if (::fstat(fd, &now) != 0) {
            faults |= kNotDevNull;
            continue;
        }
        if (!closing[fd]) {
            if (now.st_dev != kept[fd].st_dev || now.st_ino != kept[fd].st_ino) faults |= kOpenOneChanged;
            continue;
        }
        if (!S_ISCHR(now.st_mode) || now.st_rdev != null.st_rdev) faults |= kNotDevNull;
        if ((::fcntl(fd, F_GETFL) & O_ACCMODE) != (fd == 0 ? O_WRONLY : O_RDONLY)) faults |= kWrongDirection;
        // Used as its stream, it fails as a closed one does.
        char byte = 'x';
        const ssize_t used = fd == 0 ? ::read(fd, &byte, 1) : ::write(fd, &byte, 1);
        if (used != -1 || errno != EBADF) faults |= kUsable;
    }
    // What opens next gets a number of its own.
    const int event = ::eventfd(0, EFD_CLOEXEC);
    if (event >= 0 && event < 3) faults |= kNumberTaken;
    return faults;
}

TEST(StandardDescriptors, ClosedOnesAreHeldByDevNullTheOtherWayRoundAndOpenOnesStay) {
    struct Case {
        bool close0, close1, close2;
    };
    const Case cases[] = {
        {false, false, false}, {false, true, false}, {true, false, false},
        {false, false, true},  {true, false, true},  {true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.close0) + std::to_string(c.close1) + std::to_string(c.close2));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) ::_exit(check(c.close0, c.close1, c.close2));
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "faults (see Fault)";
    }
}

}  // namespace
