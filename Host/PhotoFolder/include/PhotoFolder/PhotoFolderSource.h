// PhotoFolderSource: the host image source over photo files and folders on disk, read with Exiv2.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Foundation/Result.h"
#include "ImageSource/RecordImageSource.h"

namespace PhotoFolder {

class MetadataReader;
struct WalkedFile;

/// How a PhotoFolderSource reads.
struct PhotoFolderSourceOptions {
    /// Processes that read metadata ahead; the source starts no more than workerLimit() allows when it
    /// opens, and at least 1.
    unsigned workers = defaultWorkers();
    /// How long a worker may go without an answer (one file) before it is killed; the photo it is on
    /// is kept with what is known and a warning that it timed out. Zero: no limit.
    std::chrono::milliseconds timeout = std::chrono::seconds(10);
    /// Where warnings about single files and folders go, one line "<path>: <reason>" each;
    /// empty means Foundation::Log.
    std::function<void(const std::string&)> warn;
    /// Runs in a worker process just before it reads the photo at path; tests make workers die with it.
    std::function<void(const std::string& path)> beforeRead;

    /// The cores this process may run on (its CPU affinity), no more than its cgroup's CPU limit
    /// where one is set, and at least 1.
    static unsigned defaultWorkers();
    /// The most workers worth starting: no more than defaultWorkers(), nor than the descriptors left
    /// under RLIMIT_NOFILE allow (each worker holds a pipe), and at least 1.
    static unsigned workerLimit();
};

/// While one is held, no worker process is forked (a fresh worker for a failed one waits for it): held
/// around what a worker must not inherit half done, such as code loaded with dlopen while photos are
/// read, whose loader lock a worker forked meanwhile would wait for in its own next dlopen.
class ForkPause {
public:
    ForkPause();
    ~ForkPause();
    ForkPause(const ForkPause&) = delete;
    ForkPause& operator=(const ForkPause&) = delete;
};

/// The photos of the given paths, in the order walked, answered from metadata read ahead in parallel.
/// Each per-photo answer waits until that photo is read, so a caller's progress follows the reading.
/// Warnings about a photo go out, in index order, when a photo at or past it is first asked for.
/// Meant for one calling thread, as the host's main thread is.
class PhotoFolderSource final : public ImageSource::RecordImageSource {
public:
    using Options = PhotoFolderSourceOptions;

    /// Walks paths (files or folders, in the order given), then listed, and starts reading; fails with
    /// "<path>: <reason>" when a path of paths is missing, unreadable or neither a file nor a folder.
    /// listed are paths a list named (--files-from): one of them that is missing or unreadable is
    /// warned about as a file in a folder is, and the rest are read. Forks the worker processes here:
    /// create sources before starting threads that could hold locks, on a thread that outlives the
    /// source (a worker dies with the thread that forked it).
    static Foundation::Result<std::unique_ptr<PhotoFolderSource>> open(std::vector<std::filesystem::path> paths,
                                                                       Options options,
                                                                       std::vector<std::filesystem::path> listed = {});
    ~PhotoFolderSource() override;

    /// How many worker processes the source has started so far, fresh ones for failed workers included.
    std::size_t workerProcessCount() const;

private:
    PhotoFolderSource(std::vector<WalkedFile> files, Options options);

    std::size_t recordCount() override;
    /// The photo's record once it is read, with its warnings and those before it sent.
    const ImageSource::PhotoRecord& recordAt(std::uint32_t index) override;

    void warn(const std::string& message);
    /// The photos' file positions, once the reader has sorted out which files are photos.
    const std::vector<std::uint32_t>& photoPositions();

    std::vector<WalkedFile> mFiles;
    Options mOptions;
    std::unique_ptr<MetadataReader> mReader;
    const std::vector<std::uint32_t>* mPositions = nullptr;
    std::uint32_t mWarnedThrough = 0;  // photos below this index have had their warnings sent
};

}  // namespace PhotoFolder
