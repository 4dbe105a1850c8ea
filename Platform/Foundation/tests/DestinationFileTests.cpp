// Writing destination files: replacing a file safely, failures at each step, signals, descriptors.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "Foundation/DestinationFile.h"
#include "Foundation/FileOperations.h"
#include "TestSupport/Files.h"
#include "TestSupport/LogCapture.h"
#include "TestSupport/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using namespace Foundation;
using TestSupport::readFile;
using TestSupport::TemporaryDirectory;
using TestSupport::writeFile;

// Checks how destination files are opened, written and committed: a regular file is replaced only
// at the commit, while pipes, devices and open descriptors are written directly. The tests call
// open, write and commit in that order, some after check, then compare the folder's names,
// contents and modes. ScriptedOperations stands in for the system calls while it lives and makes
// one of them fail; InterruptedNaming and GrowingLink extend it to act in the middle of a step.
// Work that ends a process or changes its limits or standard output runs in a forked child, whose
// exit status or signal is the result.
mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Sorted, because a directory iterator gives names in no particular order. Names that begin with a
// dot are included, so a temporary file left behind shows up in the comparisons.
std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The umask belongs to the whole process, so it is put back at the end of the scope. Tests that
// expect a certain mode set it themselves: under 022 a file asked for with 0666 comes out as 0644,
// whatever umask the test run was started with.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : mOld(::umask(mask)) {}
    ~ScopedUmask() { ::umask(mOld); }

private:
    mode_t mOld;
};

// The step that fails. WouldBlock fails none: the first write answers EAGAIN, as a full non-blocking
// socket does; Poll does the same and then fails the wait.
enum class Step {
    None, Write, WouldBlock, Poll, Fsync, Close, Link, Rename,
    // StatusFlags and Duplicate are both fcntl calls, told apart by their command: F_GETFL and
    // F_DUPFD_CLOEXEC.
    Open, StatAt, Access, ReadLink, Fstat, Fchmod, StatusFlags, Duplicate,
};

// The real operations, except that O_TMPFILE can be made unavailable (as on a file system without it)
// and one step can fail with a chosen errno, only for the given name or path when there is one;
// installed while it lives.
class ScriptedOperations : public FileOperations {
public:
    // mPrevious is declared last and so initialised last: the other fields are set by the time
    // setDefaultOperations makes this object the one in use. Declare it before the DestinationFile
    // that it serves, so that it is still installed when that file is destroyed and cleans up.
    ScriptedOperations(bool unnamedFiles, Step failing = Step::None, int code = 0, std::string name = {})
        : mUnnamedFiles(unnamedFiles),
          mFailing(failing),
          mCode(code),
          mName(std::move(name)),
          mPrevious(setDefaultOperations(this)) {}
    // Puts back what was installed before, so nested objects have to go in the reverse order of
    // their making; otherwise a destroyed one would be installed again.
    ~ScriptedOperations() override { setDefaultOperations(mPrevious); }

    int openAt(int dirFd, const char* name, int flags, mode_t mode) override {
        // O_TMPFILE contains the bit of O_DIRECTORY, so the whole mask is compared: a test for any
        // common bit would also refuse the plain opening of a folder. This refusal does not pass
        // through failWith and is not counted in failures.
        if (!mUnnamedFiles && (flags & O_TMPFILE) == O_TMPFILE) {
            errno = EOPNOTSUPP;
            return -1;
        }
        return fails(Step::Open, name) ? failWith(mCode) : FileOperations::openAt(dirFd, name, flags, mode);
    }
    ssize_t write(int fd, const void* bytes, std::size_t length) override {
        // The first write goes half through, as on a disk that is filling up; the next one fails.
        if (mFailing == Step::Write && mWrites++ > 0) return failWith(mCode);
        // A write of 3000 bytes puts down 1500 and says so; the caller has to come back for the
        // other 1500, and that call fails. The lower bound of 1 keeps a one-byte write from being
        // halved to nothing, which would look like no progress.
        if (mFailing == Step::Write) length = std::max<std::size_t>(1, length / 2);
        // Only the first write is refused, with nothing written. For WouldBlock the later ones go
        // through; for Poll the caller's wait fails next, so the failure counted is the one of
        // poll and not this EAGAIN.
        if ((mFailing == Step::WouldBlock || mFailing == Step::Poll) && mWrites++ == 0) {
            errno = EAGAIN;
            return -1;
        }
        return FileOperations::write(fd, bytes, length);
    }
    int poll(pollfd* descriptors, nfds_t count, int timeout) override {
        return fails(Step::Poll) ? failWith(mCode) : FileOperations::poll(descriptors, count, timeout);
    }
    int fsync(int fd) override { return mFailing == Step::Fsync ? failWith(mCode) : FileOperations::fsync(fd); }
    // The real close comes first, so the descriptor is released even when a failure is reported.
    // Failing without closing would leak it and would let a second close of the same number appear
    // correct.
    int close(int fd) override {
        const int closed = FileOperations::close(fd);
        // Just one close fails, and only one that really succeeded. Closes made later, while
        // cleaning up, go through and leave failures at 1.
        if (mFailing == Step::Close && closed == 0 && !mClosedOnce) {
            mClosedOnce = true;  // as a file server's late error: the descriptor is gone all the same
            return failWith(mCode);
        }
        return closed;
    }
    int linkAt(int fd, int dirFd, const char* name) override {
        return mFailing == Step::Link ? failWith(mCode) : FileOperations::linkAt(fd, dirFd, name);
    }
    int renameAt(int dirFd, const char* from, const char* to) override {
        return mFailing == Step::Rename ? failWith(mCode) : FileOperations::renameAt(dirFd, from, to);
    }
    int statAt(int dirFd, const char* name, struct stat* info, int flags) override {
        return fails(Step::StatAt, name) ? failWith(mCode) : FileOperations::statAt(dirFd, name, info, flags);
    }
    int fstat(int fd, struct stat* info) override {
        return fails(Step::Fstat) ? failWith(mCode) : FileOperations::fstat(fd, info);
    }
    int fchmod(int fd, mode_t mode) override {
        return fails(Step::Fchmod) ? failWith(mCode) : FileOperations::fchmod(fd, mode);
    }
    int accessAt(int dirFd, const char* name, int mode, int flags) override {
        return fails(Step::Access, name) ? failWith(mCode) : FileOperations::accessAt(dirFd, name, mode, flags);
    }
    ssize_t readLink(const char* path, char* buffer, std::size_t size) override {
        return fails(Step::ReadLink, path) ? failWith(mCode) : FileOperations::readLink(path, buffer, size);
    }
    int fcntl(int fd, int command, int argument) override {
        // Other fcntl commands pass through untouched, whatever step is scripted.
        if ((command == F_GETFL && fails(Step::StatusFlags)) || (command == F_DUPFD_CLOEXEC && fails(Step::Duplicate)))
            return failWith(mCode);
        return FileOperations::fcntl(fd, command, argument);
    }

    // Counts calls of failWith only. The made-up EAGAIN and the missing O_TMPFILE set errno
    // themselves and stay out of it, so a test can tell whether the scripted step was tried once,
    // twice or not at all.
    int failures = 0;  // of the scripted step

private:
    // Without a name in the script every call of the step fails, also one that passes no name.
    // With a name the text must be equal to what the caller passed: "existing.csv" does not match
    // a full path that ends in it, so a test can pick one call out of several to the same
    // operation.
    bool fails(Step step, const char* name = nullptr) const {
        return mFailing == step && (mName.empty() || (name != nullptr && mName == name));
    }
    // Returns -1, the failure value shared by all the calls replaced here, with errno set last so
    // that nothing disturbs it before the caller looks.
    int failWith(int code) {
        ++failures;
        errno = code;
        return -1;
    }
    // False makes openAt refuse O_TMPFILE, which forces the way with a named temporary file.
    bool mUnnamedFiles;
    Step mFailing;
    int mCode;
    std::string mName;
    // Moves only while Write, WouldBlock or Poll is scripted; the conditions in write stop before
    // the increment otherwise.
    int mWrites = 0;
    bool mClosedOnce = false;
    FileOperations* mPrevious;
};

struct Mode {
    const char* name;
    bool unnamedFiles;
};
// The two ways to hold the new contents until the commit. An unnamed file has no entry in the
// folder and must be linked before it can be renamed into place; a named one shows in the folder
// from the start and is only renamed. Tests loop over both because clean-up and failures differ
// between them.
constexpr Mode kModes[] = {{"unnamed temporary file", true}, {"named temporary file", false}};

TEST(DestinationFileTest, WritesANewFileOnlyWhenCommitted) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        ScriptedOperations operations(mode.unnamedFiles);
        TemporaryDirectory dir;
        // Fixes the mode expected at the end: 0644 is what a new file gets under this mask.
        ScopedUmask mask(022);
        const fs::path destination = dir / "out.csv";
        std::string error;
        std::optional<DestinationFile> file = DestinationFile::open(destination, &error);
        ASSERT_TRUE(file.has_value()) << error;
        EXPECT_EQ(file->destination(), destination);
        ASSERT_TRUE(file->write("\"a\",", &error)) << error;
        // A second, much larger write, so that the contents compared at the end must be both
        // writes joined in order.
        ASSERT_TRUE(file->write(std::string(100000, 'b'), &error)) << error;
        EXPECT_FALSE(fs::exists(destination));  // nothing is in place before the commit
        const std::vector<std::string> during = namesIn(dir.path());
        if (mode.unnamedFiles) {
            // The message is evaluated only when the expectation fails, that is when there is a
            // first element to print.
            EXPECT_TRUE(during.empty()) << during[0];
        } else {
            ASSERT_EQ(during.size(), 1u);
            // rfind with position 0 looks at the start only, so this asks whether the name begins
            // with ".out.csv."; what follows the prefix is left open.
            EXPECT_EQ(during[0].rfind(".out.csv.", 0), 0u) << during[0];
        }

        ASSERT_TRUE(file->commit(&error)) << error;
        EXPECT_EQ(readFile(destination), "\"a\"," + std::string(100000, 'b'));
        EXPECT_EQ(modeOf(destination), 0644u);
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.csv"});
    }
}

TEST(DestinationFileTest, ReplacingKeepsTheModeOfTheOldFile) {
    // 0600 and 0640 are narrower than the 0644 of a new file under this mask, and 0664 is wider.
    // The last one cannot come from creation, since the mask takes away the group's write bit: the
    // mode has to be set on the new file explicitly.
    for (mode_t mode : {0600u, 0640u, 0664u}) {
        TemporaryDirectory dir;
        ScopedUmask mask(022);
        const fs::path destination = dir / "photos.plist";
        // Longer than the new text on purpose: overwriting in place without cutting the file would
        // leave a tail of the old contents and fail the comparison.
        writeFile(destination, "old contents that are longer");
        ::chmod(destination.c_str(), mode);
        std::string error;
        std::optional<DestinationFile> file = DestinationFile::open(destination, &error);
        ASSERT_TRUE(file.has_value()) << error;
        ASSERT_TRUE(file->write("new", &error)) << error;
        ASSERT_TRUE(file->commit(&error)) << error;
        EXPECT_EQ(readFile(destination), "new");
        EXPECT_EQ(modeOf(destination), mode);
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"photos.plist"});
    }
}

TEST(DestinationFileTest, ASymbolicLinkKeepsPointingAtTheReplacedFile) {
    TemporaryDirectory dir;
    writeFile(dir / "real/target.txt", "old");
    fs::create_symlink("real/target.txt", dir / "link.txt");
    fs::create_symlink("link.txt", dir / "link-to-link.txt");
    fs::create_symlink("real/new.txt", dir / "dangling.txt");
    // The order matters for the checks after the loop. The first two names lead to the same
    // target, so it ends with the text of the second, "link-to-link.txt"; the dangling link has
    // its missing target created. Each file's text is the name it was written through, which shows
    // which write arrived where.
    for (const char* name : {"link.txt", "link-to-link.txt", "dangling.txt"}) {
        std::string error;
        std::optional<DestinationFile> file = DestinationFile::open(dir / name, &error);
        ASSERT_TRUE(file.has_value()) << error;
        ASSERT_TRUE(file->write(name, &error)) << error;
        ASSERT_TRUE(file->commit(&error)) << error;
        EXPECT_TRUE(fs::is_symlink(dir / name)) << name;
        EXPECT_EQ(readFile(dir / name), name);
    }
    EXPECT_EQ(readFile(dir / "real/target.txt"), "link-to-link.txt");
    EXPECT_EQ(readFile(dir / "real/new.txt"), "dangling.txt");
    // The new contents belong in the folder of the target, not of the link, and no temporary file
    // may be left there.
    EXPECT_EQ(namesIn(dir / "real"), (std::vector<std::string>{"new.txt", "target.txt"}));
}

TEST(DestinationFileTest, OpenFailuresNameThePathAndTheReason) {
    TemporaryDirectory dir;
    writeFile(dir / "plain-file", "x");
    fs::create_directory(dir / "a-directory");
    // Two links that point at each other, so following them has no end and must be given up with
    // the system's reason for too many levels.
    fs::create_symlink("loop-b", dir / "loop-a");
    fs::create_symlink("loop-a", dir / "loop-b");
    struct Case {
        fs::path destination;
        std::string reason;
    };
    const Case cases[] = {
        {dir / "missing/out.csv", "No such file or directory"},
        {dir / "plain-file/out.csv", "Not a directory"},
        {dir / "a-directory", "Is a directory"},
        {dir / "loop-a", "Too many levels of symbolic links"},
        {"", "No such file or directory"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(DestinationFile::open(c.destination, &error).has_value()) << c.destination;
        // The path in the message is the one the caller gave, not one resolved on the way,
        // followed by the system's text for the error.
        EXPECT_EQ(error, c.destination.string() + ": " + c.reason);
    }
    // None of the refused openings may have left anything behind, in this folder at least: these
    // are the four entries made above.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"a-directory", "loop-a", "loop-b", "plain-file"}));
}

TEST(DestinationFileTest, PermissionsAreHonouredAsByFopen) {
    // Permission bits do not hold root back, so none of the refusals below would happen.
    if (::geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
    TemporaryDirectory dir;
    writeFile(dir / "locked/out.csv", "old");
    writeFile(dir / "read-only.csv", "old");
    ::chmod((dir / "read-only.csv").c_str(), 0444);
    ::chmod((dir / "locked").c_str(), 0555);
    // Three different reasons for one answer. In the locked folder no new file can be made,
    // neither for a new name nor beside the existing out.csv. The folder of read-only.csv is
    // writable, so a rename over it would succeed; it is refused only because the old file's own
    // permission is looked at.
    for (const fs::path& destination : {dir / "locked/new.csv", dir / "locked/out.csv", dir / "read-only.csv"}) {
        std::string error;
        EXPECT_FALSE(DestinationFile::open(destination, &error).has_value()) << destination;
        EXPECT_EQ(error, destination.string() + ": Permission denied");
    }
    EXPECT_EQ(readFile(dir / "locked/out.csv"), "old");
    EXPECT_EQ(readFile(dir / "read-only.csv"), "old");
}

TEST(DestinationFileTest, AFailureHalfWayLeavesTheOldFileAndNoTemporary) {
    TemporaryDirectory dir;
    const fs::path destination = dir / "export.csv";
    const std::string old(3000, 'o');
    writeFile(destination, old);

    // The file-size limit makes the second write fail part-way, as a full disk would.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The limit is set in a child because it holds for a whole process, and a lowered hard limit
    // cannot be raised again without privileges; in the parent it would break later tests.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // The first 600 bytes fit under the 1000. Of the second 600 only 400 can be written, and
        // the attempt to go on fails with EFBIG. SIGXFSZ is ignored above, as its default action
        // would kill the child before the error could be returned.
        rlimit limit{1000, 1000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string error;
        std::optional<DestinationFile> file = DestinationFile::open(destination, &error);
        // The child is a copy of the test runner, so it leaves through _exit: returning or
        // asserting would let it run the remaining tests and print results of its own. Each step
        // has its own code, which the parent's message explains.
        if (!file) ::_exit(10);
        if (!file->write(std::string(600, 'n'), &error)) ::_exit(11);
        if (file->write(std::string(600, 'n'), &error)) ::_exit(12);
        if (error != destination.string() + ": File too large") ::_exit(13);
        // After a failed write the commit must refuse too, or a cut-off export would take the
        // place of the old file.
        if (file->commit(&error)) ::_exit(14);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10 open, 11 first write, 12 second write, 13 message, 14 commit";
    EXPECT_EQ(readFile(destination), old);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"export.csv"});
}

TEST(DestinationFileTest, AbandonedOrDroppedFilesLeaveTheDestinationAsItWas) {
  for (const Mode& mode : kModes) {
    SCOPED_TRACE(mode.name);
    ScriptedOperations operations(mode.unnamedFiles);
    TemporaryDirectory dir;
    const fs::path destination = dir / "keep.txt";
    writeFile(destination, "old");
    std::string error;
    {
        std::optional<DestinationFile> file = DestinationFile::open(destination, &error);
        ASSERT_TRUE(file.has_value()) << error;
        ASSERT_TRUE(file->write("new", &error));
        // From here on the object must turn down both calls below, and its destructor has nothing
        // to put in place.
        file->abandon();
        EXPECT_FALSE(file->write("more", &error));
        EXPECT_FALSE(file->commit(&error));
    }
    {
        std::optional<DestinationFile> file = DestinationFile::open(destination, &error);
        ASSERT_TRUE(file.has_value()) << error;
        ASSERT_TRUE(file->write("new", &error));
        // The optional still holds a value after the move, so the reset below runs the destructor
        // of a moved-from object, the case to be checked.
        DestinationFile moved(std::move(*file));
        file.reset();  // the moved-from file removes nothing
        // Counted while moved is still alive: the old file, plus the temporary one if it has a
        // name. A count of 1 in the named mode would mean that the moved-from object had deleted
        // the file that moved still needs.
        ASSERT_EQ(namesIn(dir.path()).size(), mode.unnamedFiles ? 1u : 2u);
    }  // dropped without a commit
    EXPECT_EQ(readFile(destination), "old");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"keep.txt"});

    // The other half of the move: the new owner can write and commit, not only clean up.
    std::optional<DestinationFile> file = DestinationFile::open(destination, &error);
    ASSERT_TRUE(file.has_value()) << error;
    DestinationFile moved(std::move(*file));
    ASSERT_TRUE(moved.write("moved", &error)) << error;
    ASSERT_TRUE(moved.commit(&error)) << error;
    EXPECT_EQ(readFile(destination), "moved");
  }
}

TEST(DestinationFileTest, APipeIsWrittenDirectly) {
    TemporaryDirectory dir;
    const fs::path fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string bytes(300000, 'p');  // more than a pipe holds at once
    std::string received;
    // Opening a pipe for reading blocks until someone opens it for writing, and the other way
    // round, so the two ends need two threads. The reader also has to drain the pipe during the
    // write, because 300000 bytes do not fit into it.
    std::thread reader([&] {
        int fd = ::open(fifo.c_str(), O_RDONLY);
        char buffer[8192];
        ssize_t got;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0) received.append(buffer, static_cast<std::size_t>(got));
        ::close(fd);
    });
    std::string error;
    std::optional<DestinationFile> file = DestinationFile::open(fifo, &error);
    if (!file) {
        // Let the reader's open return, so that a failure does not hang the test.
        for (int tries = 0; tries < 500; ++tries) {
            // With O_NONBLOCK this open fails as long as no reader has the pipe open, instead of
            // blocking. It is therefore tried again up to 500 times, 10 ms apart, about five
            // seconds in all; closing it at once then gives the reader its end of file.
            int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Collected into a bool instead of asserted: an ASSERT would return with the thread still
    // joinable, and its destructor would end the whole test program.
    bool written = file && file->write(bytes, &error) && file->commit(&error);
    // The reader's loop ends when no writer is left. Whatever descriptor the object may still hold
    // has to go before the join, or the join could wait for ever.
    file.reset();
    reader.join();
    EXPECT_TRUE(written) << error;
    // Read only after the join, as the reader thread appends to the string without a lock.
    EXPECT_EQ(received, bytes);
    struct stat info {};
    ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
    // The pipe must still be there: renaming a regular file over it would have replaced it.
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"pipe"});
}

// /dev/stdout, /dev/fd/N and /proc/self/fd/N name files that are already open: a pipe must be written
// (its link text is no path), and a shell's redirected file must get the bytes, not be replaced.
TEST(DestinationFileTest, AnOpenFileNamedThroughProcOrDevFdIsWrittenInPlace) {
    for (const std::string prefix : {"/proc/self/fd/", "/dev/fd/"}) {
        SCOPED_TRACE(prefix);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        std::string error;
        // Names the write end by its number in this process. The test keeps its own descriptor and
        // closes it itself below.
        std::optional<DestinationFile> file = DestinationFile::open(prefix + std::to_string(ends[1]), &error);
        ASSERT_TRUE(file.has_value()) << error;
        ASSERT_TRUE(file->write("through the pipe", &error)) << error;
        ASSERT_TRUE(file->commit(&error)) << error;
        ::close(ends[1]);
        char buffer[64];
        // One read is enough: the 16 bytes are already in the pipe, since the commit came first
        // and so short a text fits without a reader.
        const ssize_t got = ::read(ends[0], buffer, sizeof buffer);
        ::close(ends[0]);
        // A failed read gives -1, which must not become a huge length; it counts as an empty text
        // and fails the comparison.
        EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(got > 0 ? got : 0)), "through the pipe");

        TemporaryDirectory dir;
        const fs::path redirected = dir / "out.txt";
        // This line must survive: opening the file again with truncation, or replacing it, would
        // lose it.
        writeFile(redirected, "kept\n");
        struct stat before {};
        ASSERT_EQ(::stat(redirected.c_str(), &before), 0);
        const int fd = ::open(redirected.c_str(), O_WRONLY | O_APPEND);  // as a shell's >> opens it
        ASSERT_GE(fd, 0);
        std::optional<DestinationFile> appended = DestinationFile::open(prefix + std::to_string(fd), &error);
        ASSERT_TRUE(appended.has_value()) << error;
        ASSERT_TRUE(appended->write("added", &error) && appended->commit(&error)) << error;
        ::close(fd);
        struct stat after {};
        ASSERT_EQ(::stat(redirected.c_str(), &after), 0);
        // The same inode shows that the bytes went into the file that was already open. A new file
        // renamed over it could have the right contents and still leave the shell writing to the
        // old one.
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(readFile(redirected), "kept\nadded");
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.txt"});
    }
}

// Each last step that fails leaves the old file byte for byte and no other file, and is told once:
// by the caller, from the one error naming the path and the system's reason.
TEST(DestinationFileTest, AFailingStepLeavesTheOldFileAndReportsItsReason) {
    struct Case {
        Step step;
        int code;
    };
    // Write and Poll strike while bytes are being written; Link and Rename when the file is put in
    // place. Rename is expected to fail the export in both modes, with and without an old file: an
    // unnamed file is also linked first and renamed after.
    const Case cases[] = {
        {Step::Write, ENOSPC}, {Step::Poll, ENOMEM}, {Step::Fsync, EIO},
        {Step::Close, EDQUOT}, {Step::Link, EMLINK}, {Step::Rename, EXDEV},
    };
    // 5010 bytes, longer than the 3000 new ones and of another letter, so a partial overwrite
    // would show in the comparison.
    const std::string old = "old bytes\n" + std::string(5000, 'o');
    for (const Mode& mode : kModes) {
        for (const Case& c : cases) {
            if (c.step == Step::Link && !mode.unnamedFiles) continue;  // a named file needs no link
            for (const bool replacing : {true, false}) {
                SCOPED_TRACE(std::string(mode.name) + ", " + std::strerror(c.code) + (replacing ? ", replacing" : ""));
                TemporaryDirectory dir;
                const fs::path destination = dir / "export.csv";
                if (replacing) writeFile(destination, old);
                // Captures from before the opening on: the error string is the only report, and a
                // message logged as well would tell the user twice.
                TestSupport::LogCapture log;
                ScriptedOperations operations(mode.unnamedFiles, c.step, c.code);
                std::string error;
                std::optional<DestinationFile> file = DestinationFile::open(destination, &error);
                ASSERT_TRUE(file.has_value()) << error;
                // The && keeps the commit from running after a failed write, so the error compared
                // below is that of the step that failed first.
                const bool written = file->write(std::string(3000, 'n'), &error) && file->commit(&error);
                EXPECT_FALSE(written);
                // Exactly one: the failing step is neither skipped nor tried again, also not by
                // the clean-up.
                EXPECT_EQ(operations.failures, 1);
                EXPECT_EQ(error, destination.string() + ": " + std::strerror(c.code));
                EXPECT_TRUE(log.messages().empty()) << log.messages()[0];
                // Destroyed before the folder is listed, so that its clean-up is over by then; the
                // scripted operations are still installed at this point.
                file.reset();
                if (replacing) {
                    EXPECT_EQ(readFile(destination), old);
                    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"export.csv"});
                } else {
                    EXPECT_TRUE(namesIn(dir.path()).empty());
                }
            }
        }
    }
}

TEST(DestinationFileTest, AWriteThatWouldBlockWaitsAndGoesOn) {
    // The first write is refused with EAGAIN and nothing written, so the whole text has to be
    // offered again after the wait. That wait is the real poll, which reports a regular file as
    // ready at once.
    ScriptedOperations operations(true, Step::WouldBlock);
    TemporaryDirectory dir;
    std::string error;
    std::optional<DestinationFile> file = DestinationFile::open(dir / "out.csv", &error);
    ASSERT_TRUE(file.has_value()) << error;
    ASSERT_TRUE(file->write("all of it", &error) && file->commit(&error)) << error;
    EXPECT_EQ(readFile(dir / "out.csv"), "all of it");
}

// Kills and reaps the process when it goes out of scope, so that a failed assertion leaves none behind.
struct ReapedProcess {
    pid_t pid;
    // SIGKILL cannot be caught or ignored, so the wait after it is sure to end, and no zombie
    // remains.
    ~ReapedProcess() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
};

// Each step that check and open take, failing, stops them with the path and its reason, and leaves no
// file made or changed.
TEST(DestinationFileTest, AFailingStepBeforeTheWriteStopsWithItsReasonAndCreatesNothing) {
    TemporaryDirectory dir;
    writeFile(dir / "existing.csv", "kept");
    fs::create_symlink("existing.csv", dir / "link.csv");
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    // The child inherits the pipe under the same descriptor numbers, so ends[1] is the right
    // number in the /proc folder of either process.
    const pid_t holder = ::fork();  // another process with the pipe's write end
    ASSERT_GE(holder, 0);
    // The child must never go on into the test; it only keeps its descriptors open until it is
    // killed.
    if (holder == 0) for (;;) ::pause();
    const ReapedProcess reaped{holder};
    // Two names for one pipe: through this process's own descriptor, which is copied, and through
    // another process's, which has to be opened by its path.
    const std::string ours = "/dev/fd/" + std::to_string(ends[1]);
    const std::string theirs = "/proc/" + std::to_string(holder) + "/fd/" + std::to_string(ends[1]);

    enum Stops { Both, CheckOnly, OpenOnly };  // check has no new file to look at; open opens a device
    struct Case {
        const char* what;
        fs::path destination;
        Step step;
        // Matched exactly by fails(), which is how one call among several is chosen. For StatAt
        // the full path means the look at the destination as given, while the bare "existing.csv"
        // means the look inside the folder already opened; "." is the folder itself. Empty matches
        // any call of the step.
        std::string name;  // the name or path that the step fails on
        int code;
        Stops stops;
    };
    const Case cases[] = {
        {"the link's text", dir / "link.csv", Step::ReadLink, "", EIO, Both},
        {"the destination's own status", dir / "new.csv", Step::StatAt, (dir / "new.csv").string(), EIO, Both},
        {"the folder", dir / "new.csv", Step::Open, dir.path().string(), EACCES, Both},
        {"the existing file's status", dir / "existing.csv", Step::StatAt, "existing.csv", EIO, Both},
        {"the existing file's permission", dir / "existing.csv", Step::Access, "existing.csv", EROFS, Both},
        {"the folder's permission", dir / "new.csv", Step::Access, ".", EROFS, Both},
        {"the new file's status", dir / "existing.csv", Step::Fstat, "", EIO, OpenOnly},
        {"a device's permission", "/dev/null", Step::Access, "null", EACCES, CheckOnly},
        {"our descriptor's flags", ours, Step::StatusFlags, "", EINVAL, Both},
        {"a copy of our descriptor", ours, Step::Duplicate, "", EMFILE, Both},
        {"another process's descriptor", theirs, Step::Access, theirs, EACCES, CheckOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string reason = c.destination.string() + ": " + std::strerror(c.code);
        // Made anew for each case, so failures starts at 0 and covers the check and the open that
        // follow, nothing else.
        ScriptedOperations operations(true, c.step, c.code, c.name);
        std::string error;
        const bool checked = DestinationFile::check(c.destination, &error);
        // With OpenOnly the check never comes to the failing step and must succeed; in the other
        // cases it has to stop with the reason.
        EXPECT_EQ(checked, c.stops == OpenOnly) << error;
        if (!checked) {
            EXPECT_EQ(error, reason);
        }
        // Emptied so that the message compared next is the one from open, not what check left
        // behind.
        error.clear();
        // An opened file is dropped at the end of this statement without a commit, so it must
        // leave no trace either.
        const bool opened = DestinationFile::open(c.destination, &error).has_value();
        EXPECT_EQ(opened, c.stops == CheckOnly) << error;
        if (!opened) {
            EXPECT_EQ(error, reason);
        }
        // For Both, one failure in check and one in open make 2. Otherwise just one of the calls
        // reaches the step, which shows that the other succeeded without it and not by ignoring
        // its error.
        EXPECT_EQ(operations.failures, c.stops == Both ? 2 : 1);
    }
    ::close(ends[0]);
    ::close(ends[1]);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"existing.csv", "link.csv"}));
    EXPECT_EQ(readFile(dir / "existing.csv"), "kept");
}

// On a file system that cannot set modes the new file will do as long as it grants no more than the
// old one did; otherwise the old file stays.
TEST(DestinationFileTest, AModeThatCannotBeSetMustGrantNoMoreThanTheOldOne) {
    struct Case {
        mode_t old;
        bool replaced;  // by a file of 0644, as made under the umask 022
    };
    // The new file has 0644. Against 0600 it would add reading for group and others, against 0640
    // reading for others, so both are refused. Against 0644 it adds nothing, and against 0664 it
    // only lacks the group's write bit, so both are replaced.
    const Case cases[] = {{0600, false}, {0640, false}, {0644, true}, {0664, true}};
    for (const Mode& mode : kModes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode.name) + ", " + std::to_string(c.old));
            TemporaryDirectory dir;
            ScopedUmask mask(022);
            const fs::path destination = dir / "photos.csv";
            writeFile(destination, "old");
            ::chmod(destination.c_str(), c.old);
            ScriptedOperations operations(mode.unnamedFiles, Step::Fchmod, EPERM);
            std::string error;
            std::optional<DestinationFile> file = DestinationFile::open(destination, &error);
            // Counted right after open: the mode is tried there, before a byte of the new contents
            // is written, and it is tried even when the old mode is already 0644.
            EXPECT_EQ(operations.failures, 1);
            EXPECT_EQ(file.has_value(), c.replaced) << error;
            if (file) {
                EXPECT_TRUE(file->write("new", &error) && file->commit(&error)) << error;
                EXPECT_EQ(readFile(destination), "new");
                // For the old 0664 this means that the group loses its write permission.
                EXPECT_EQ(modeOf(destination), 0644u);
            } else {
                EXPECT_EQ(error, destination.string() + ": " + std::strerror(EPERM));
                EXPECT_EQ(readFile(destination), "old");
                // A refusal must leave the old file's own mode alone as well as its contents.
                EXPECT_EQ(modeOf(destination), c.old);
            }
            EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"photos.csv"});
        }
    }
}

// The size lstat gives a link is only a hint (/proc gives none): a link replaced by a longer one
// between the two looks is still followed to its end, not to a name cut short.
TEST(DestinationFileTest, ALinkThatGrowsWhileItIsReadIsFollowedToItsEnd) {
    // Swaps the link for a longer one at the first readLink, which comes after the size was taken
    // from the status of the short link.
    class GrowingLink : public ScriptedOperations {
    public:
        GrowingLink(fs::path link, std::string longer)
            : ScriptedOperations(true), mLink(std::move(link)), mLonger(std::move(longer)) {}
        ssize_t readLink(const char* path, char* buffer, std::size_t size) override {
            // exchange gives true once and false from then on, so a second reading finds the long
            // link and leaves it as it is.
            if (std::exchange(mFirst, false)) {
                fs::remove(mLink);
                fs::create_symlink(mLonger, mLink);
            }
            // readlink cuts a text that does not fit without reporting an error. The caller can
            // notice only by the buffer being filled to its end, and then has to read again with a
            // larger one.
            return ScriptedOperations::readLink(path, buffer, size);
        }

    private:
        fs::path mLink;
        std::string mLonger;
        bool mFirst = true;
    };
    TemporaryDirectory dir;
    // 405 characters against the 1 of the first link. It is split over a folder and a file because
    // a single name may not be longer than 255 bytes.
    const std::string target = std::string(200, 'a') + "/" + std::string(200, 'b') + ".csv";
    writeFile(dir / target, "old");
    // The short text is also the beginning of the long one: cut to the size first seen, the long
    // link would read "a", a valid name in this folder.
    fs::create_symlink("a", dir / "link.csv");
    GrowingLink operations(dir / "link.csv", target);
    std::string error;
    std::optional<DestinationFile> file = DestinationFile::open(dir / "link.csv", &error);
    ASSERT_TRUE(file.has_value()) << error;
    ASSERT_TRUE(file->write("new", &error) && file->commit(&error)) << error;
    EXPECT_EQ(readFile(dir / target), "new");
    EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
    // A file called "a" here would mean that the shortened name had been followed.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{std::string(200, 'a'), "link.csv"}));
}

// An unnamed file could not be given its name without /proc: the new file is named from the start.
TEST(DestinationFileTest, WithoutProcTheNewFileIsNamedFromTheStart) {
    // O_TMPFILE itself would work here, so it is only the missing /proc/self/fd that has to lead
    // to a named file.
    ScriptedOperations operations(true, Step::Access, ENOENT, "/proc/self/fd");
    TemporaryDirectory dir;
    std::string error;
    std::optional<DestinationFile> file = DestinationFile::open(dir / "out.csv", &error);
    ASSERT_TRUE(file.has_value()) << error;
    ASSERT_TRUE(file->write("new", &error)) << error;
    const std::vector<std::string> during = namesIn(dir.path());
    ASSERT_EQ(during.size(), 1u);
    EXPECT_EQ(during[0].rfind(".out.csv.", 0), 0u) << during[0];
    ASSERT_TRUE(file->commit(&error)) << error;
    // The failed look at /proc is no error for the caller: it happens once and the export still
    // succeeds.
    EXPECT_EQ(operations.failures, 1);
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.csv"});
}

// A signal that ends the process while it writes takes the temporary file with it.
TEST(DestinationFileTest, SigintOrSigtermDuringTheWriteLeavesNothingBehind) {
    for (const Mode& mode : kModes) {
        for (const int number : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(std::string(mode.name) + ", " + ::strsignal(number));
            TemporaryDirectory dir;
            const fs::path destination = dir / "photos.csv";
            writeFile(destination, "old");
            // The child sends a byte through this pipe when its write is done. A signal sent
            // earlier could arrive before there was any temporary file, and the test would prove
            // nothing.
            int ready[2];
            ASSERT_EQ(::pipe(ready), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                ::close(ready[0]);
                // Made after the fork, so it is installed in the child alone and the parent keeps
                // its own operations.
                ScriptedOperations operations(mode.unnamedFiles);
                std::string error;
                std::optional<DestinationFile> file = DestinationFile::open(destination, &error);
                if (!file || !file->write("half of the export", &error)) ::_exit(10);
                if (::write(ready[1], "w", 1) != 1) ::_exit(11);
                // Only the parent's signal ends the child; its destructors do not run, so the
                // clean-up has to happen at the signal.
                for (;;) ::pause();
            }
            ::close(ready[1]);
            char byte = 0;
            // The parent has closed its own write end, so if the child exits early this read
            // returns 0 and the test fails instead of hanging.
            ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the child could not start writing";
            ::close(ready[0]);
            if (!mode.unnamedFiles) {
                // Makes sure that there is a temporary file to be removed; an unnamed one cannot
                // be seen in the folder.
                EXPECT_EQ(namesIn(dir.path()).size(), 2u);
            }
            ASSERT_EQ(::kill(child, number), 0);
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            // The process must die of the signal itself. Cleaning up and then exiting with a
            // status would hide from the parent that it was interrupted.
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number) << "status " << status;
            EXPECT_EQ(readFile(destination), "old");
            EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"photos.csv"});
        }
    }
}

// Raises SIGTERM while the new file is being named (created with O_EXCL, or linked at the commit):
// before the name is taken, after a stranger has taken it, or just after it is ours.
class InterruptedNaming : public ScriptedOperations {
public:
    InterruptedNaming(bool unnamedFiles, bool strangerFirst)
        : ScriptedOperations(unnamedFiles), mStrangerFirst(strangerFirst) {}
    int openAt(int dirFd, const char* name, int flags, mode_t mode) override {
        // Only an open with O_EXCL claims a new name. Others, such as the opening of a folder,
        // pass without a signal.
        if (!(flags & O_EXCL)) return ScriptedOperations::openAt(dirFd, name, flags, mode);
        return interrupted(dirFd, name, [&] { return ScriptedOperations::openAt(dirFd, name, flags, mode); });
    }
    int linkAt(int fd, int dirFd, const char* name) override {
        // The same moment for an unnamed file, which takes its first name here, during the commit.
        return interrupted(dirFd, name, [&] { return ScriptedOperations::linkAt(fd, dirFd, name); });
    }

private:
    template <class Naming>
    int interrupted(int dirFd, const char* name, Naming naming) {
        if (mStrangerFirst) {
            // Calls the system directly, so the stranger's file is made without coming back
            // through openAt. O_EXCL ensures that the name was really free until now.
            const int fd = ::openat(dirFd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0 || ::write(fd, "a stranger's", 12) != 12) ::_exit(20);
            ::close(fd);
            ::raise(SIGTERM);
            // Reached only if the signal is held back or handled without ending the process. The
            // name is taken by now, so this attempt fails with EEXIST, and the signal must not
            // cost the stranger the file.
            return naming();
        }
        // The signal comes when the file exists but the caller has not yet seen the result, the
        // moment at which a file of ours is most easily forgotten.
        const int result = naming();
        ::raise(SIGTERM);
        return result;
    }
    bool mStrangerFirst;
};

// The signal-time clean-up knows only files that are ours: a name a stranger took first stays, and a
// file just made goes.
TEST(DestinationFileTest, ASignalWhileTheNewFileIsNamedRemovesOnlyAFileOfOurs) {
    for (const Mode& mode : kModes) {
        for (const bool strangerFirst : {true, false}) {
            SCOPED_TRACE(std::string(mode.name) + (strangerFirst ? ", the name taken by a stranger" : ""));
            TemporaryDirectory dir;
            const fs::path destination = dir / "photos.csv";
            writeFile(destination, "old");
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                InterruptedNaming operations(mode.unnamedFiles, strangerFirst);
                std::string error;
                // With a named temporary file the signal comes during this call; with an unnamed
                // one only in the commit below. Code 12 would mean that the child outlived both.
                std::optional<DestinationFile> file = DestinationFile::open(destination, &error);
                if (!file || !file->write("new", &error)) ::_exit(10);
                if (!file->commit(&error)) ::_exit(11);
                ::_exit(12);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
            EXPECT_EQ(readFile(destination), "old");
            std::vector<std::string> others = namesIn(dir.path());
            std::erase(others, "photos.csv");
            if (strangerFirst) {
                // Exactly one file besides the destination: the stranger's own, with no temporary
                // of ours next to it.
                EXPECT_EQ(others.size(), 1u) << "the stranger's file is gone";
                // Its contents are compared too, since a file of ours under the same name would
                // pass the count.
                for (const std::string& name : others) EXPECT_EQ(readFile(dir / name), "a stranger's");
            } else {
                EXPECT_TRUE(others.empty()) << others[0];
            }
        }
    }
}

// The folder is opened once: renamed during the write, it still gets the file, and a new folder put
// at its old name gets nothing.
TEST(DestinationFileTest, AFolderRenamedDuringTheWriteGetsTheFile) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        ScriptedOperations operations(mode.unnamedFiles);
        TemporaryDirectory dir;
        writeFile(dir / "album/list.csv", "old");
        std::string error;
        std::optional<DestinationFile> file = DestinationFile::open(dir / "album/list.csv", &error);
        ASSERT_TRUE(file.has_value()) << error;
        ASSERT_TRUE(file->write("new", &error)) << error;
        // From here on the path given to open leads to the new, empty folder. Only the descriptor
        // taken at the opening still leads to the old one, so a commit that used the path again
        // would put the file in the wrong place.
        fs::rename(dir / "album", dir / "renamed");
        fs::create_directory(dir / "album");
        ASSERT_TRUE(file->commit(&error)) << error;
        EXPECT_EQ(readFile(dir / "renamed/list.csv"), "new");
        EXPECT_EQ(namesIn(dir / "renamed"), std::vector<std::string>{"list.csv"});
        EXPECT_TRUE(namesIn(dir / "album").empty());
    }
}

// Names of this process's descriptors are the descriptor itself: a socket cannot be reopened, and a
// file shared with the shell keeps one offset, so what others write before and after stays in order.
TEST(DestinationFileTest, ADescriptorNamedByPathIsWrittenAtItsOwnOffset) {
    for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
        SCOPED_TRACE(prefix);
        int ends[2];
        // A socket's link in /proc cannot be opened as a file, so writing works only through a
        // copy of the descriptor.
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        std::string error;
        std::optional<DestinationFile> file = DestinationFile::open(prefix + std::to_string(ends[0]), &error);
        ASSERT_TRUE(file.has_value()) << error;
        ASSERT_TRUE(file->write("over the socket", &error) && file->commit(&error)) << error;
        ::close(ends[0]);
        std::string received(64, '\0');
        const ssize_t got = ::read(ends[1], received.data(), received.size());
        ::close(ends[1]);
        received.resize(static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        EXPECT_EQ(received, "over the socket");

        TemporaryDirectory dir;
        // Without O_APPEND, so that the place of each write depends on the offset alone.
        const int fd = ::open((dir / "out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "before\n", 7), 7);
        std::optional<DestinationFile> shared = DestinationFile::open(prefix + std::to_string(fd), &error);
        ASSERT_TRUE(shared.has_value()) << error;
        // A copy of the descriptor shares its offset, 7 after "before\n", and moves it on to 14. A
        // file opened again by its path would start at 0 and write the 7 bytes of "export\n" over
        // "before\n".
        ASSERT_TRUE(shared->write("export\n", &error) && shared->commit(&error)) << error;
        // Also shows that the commit has closed at most a copy: the caller's descriptor must still
        // be open.
        ASSERT_EQ(::write(fd, "after\n", 6), 6);
        ::close(fd);
        EXPECT_EQ(readFile(dir / "out.txt"), "before\nexport\nafter\n");
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"out.txt"});
    }
}

// As `{ echo before; gleanery export -o /dev/stdout …; echo after; } > file` runs it.
TEST(DestinationFileTest, StandardOutputIsDescriptorOne) {
    TemporaryDirectory dir;
    const fs::path output = dir / "stdout.txt";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // Standard output is redirected in a child, since the test runner needs its own for the
    // results.
    if (child == 0) {
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::dup2(fd, STDOUT_FILENO) < 0) ::_exit(10);
        ::close(fd);
        // A direct write, not a buffered one, so the order in the file is the order of the calls.
        if (::write(STDOUT_FILENO, "before\n", 7) != 7) ::_exit(11);
        std::string error;
        std::optional<DestinationFile> file = DestinationFile::open("/dev/stdout", &error);
        if (!file || !file->write("export\n", &error) || !file->commit(&error)) ::_exit(12);
        // Descriptor 1 must outlast the DestinationFile, as the commands that follow in the
        // shell's group still write to it.
        if (::write(STDOUT_FILENO, "after\n", 6) != 6) ::_exit(13);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(readFile(output), "before\nexport\nafter\n");
}

TEST(DestinationFileTest, TheCheckFindsWhatOpenWouldFailOnAndCreatesNothing) {
    TemporaryDirectory dir;
    writeFile(dir / "plain-file", "x");
    writeFile(dir / "existing.csv", "kept");
    fs::create_directory(dir / "a-directory");
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    // Grows by 201 bytes a round until it is longer than PATH_MAX. The folders need not exist,
    // because the length alone is enough for the system to refuse the path.
    std::string deep = dir.path().string();
    while (deep.size() <= PATH_MAX) deep += "/" + std::string(200, 'd');
    struct Case {
        fs::path destination;
        std::string reason;  // empty: writable
    };
    const Case cases[] = {
        {dir / "new.csv", ""},
        {dir / "existing.csv", ""},
        {"/dev/null", ""},
        {"/dev/fd/" + std::to_string(ends[1]), ""},
        {"/dev/fd/" + std::to_string(ends[0]), "Bad file descriptor"},  // the read end
        {dir / "missing/out.csv", "No such file or directory"},
        {dir / "plain-file/out.csv", "Not a directory"},
        {dir / "a-directory", "Is a directory"},
        {dir / (std::string(NAME_MAX + 1, 'n') + ".csv"), "File name too long"},
        {deep + "/out.csv", "File name too long"},
    };
    for (const Case& c : cases) {
        // Cut to 100 characters, as the deep path would fill the trace with thousands.
        SCOPED_TRACE(c.destination.string().substr(0, 100));
        std::string error;
        EXPECT_EQ(DestinationFile::check(c.destination, &error), c.reason.empty()) << error;
        if (!c.reason.empty()) {
            EXPECT_EQ(error, c.destination.string() + ": " + c.reason);
        }
        // open gives the same answer.
        std::string openError;
        // For the writable cases this opens for real, but the file is dropped without a commit, so
        // new.csv must not appear in the listing at the end.
        std::optional<DestinationFile> file = DestinationFile::open(c.destination, &openError);
        EXPECT_EQ(file.has_value(), c.reason.empty()) << openError;
        if (!c.reason.empty()) {
            // Word for word the message of the check, so a caller may check early and report the
            // same reason that open would give.
            EXPECT_EQ(openError, error);
        }
    }
    ::close(ends[0]);
    ::close(ends[1]);
    // Holds after both check and open have gone through every case: only the three entries made at
    // the start remain.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"a-directory", "existing.csv", "plain-file"}));
    EXPECT_EQ(readFile(dir / "existing.csv"), "kept");
}

}  // namespace
