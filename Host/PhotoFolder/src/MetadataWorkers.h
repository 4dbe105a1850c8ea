// Reading ahead in forked worker processes into a table that answers per photo.
#pragma once

#include <sched.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include "PhotoMetadata.h"
#include "PhotoWalk.h"

namespace PhotoFolder {

/// Runs in a worker process before each photo is read there (tests make a worker die or stall with it).
using ReadHook = std::function<void(const std::string& path)>;

/// Held shared while a thread of this process reads with Exiv2 or loads code, and exclusively while
/// forking: a worker forked in the middle of another thread's XMP decoding or dlopen would inherit
/// that lock held (the XMP toolkit's, the loader's), and wait for it for ever.
std::shared_mutex& forkGuard();

class MetadataReader {
public:
    /// Starts reading files (which must outlive the reader) in that many worker processes (at least
    /// one), forked here before the reader starts its own thread. Each process takes every workers-th
    /// chunk of the file list and sends its results in order. A worker that dies, or goes longer than
    /// timeout without an answer (zero: no limit), is killed; the file it was on keeps what is known of
    /// it and says why, and the rest of its share goes to a fresh worker. Only when no process can be
    /// started are files read on a thread here.
    MetadataReader(const std::vector<WalkedFile>& files, unsigned workers, ReadHook beforeRead,
                   std::chrono::milliseconds timeout);
    /// Stops reading: worker processes are killed and reaped, the thread joined.
    ~MetadataReader();

    MetadataReader(const MetadataReader&) = delete;
    MetadataReader& operator=(const MetadataReader&) = delete;

    /// Blocks until each file is known to be a photo or not; the positions of the photos in the file
    /// list, ascending.
    const std::vector<std::uint32_t>& photoPositions();
    /// Blocks until the photo at that position of the file list is read.
    const PhotoInfo& info(std::uint32_t position);

    /// How many worker processes were started so far, fresh ones included.
    std::size_t processCount() const { return mStarted.load(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Worker {
        pid_t pid = -1;
        int fd = -1;
        std::vector<std::uint32_t> share;  // positions, in the order the worker takes them
        std::vector<std::uint8_t> kinds;   // per share entry classified so far: 1 for a photo
        std::size_t next = 0;              // in share, once all are classified: the first photo not yet answered
        std::string pending;               // bytes of a frame not yet complete
        Clock::time_point lastHeard;       // the start, or the last bytes received
        bool sentAway = false;             // kept off the processor it was forked on until it answers
    };
    enum class End { Finished, Failed, TimedOut };

    bool startWorker(std::vector<std::uint32_t> share);
    void readInProcess(std::vector<std::uint32_t> positions);
    void collect();
    bool takeFrames(Worker& worker, std::vector<std::pair<std::uint32_t, PhotoInfo>>& done);
    void finishWorker(Worker& worker, End end, bool restart);
    void answerUnanswered();
    static void skipNonPhotos(Worker& worker);
    void publishKinds(const std::vector<std::uint32_t>& positions, const std::vector<std::uint8_t>& kinds);
    void publish(std::vector<std::pair<std::uint32_t, PhotoInfo>>& done);

    const std::vector<WalkedFile>& mFiles;
    ReadHook mBeforeRead;
    std::chrono::milliseconds mTimeout;
    std::list<Worker> mWorkers;  // stable addresses: fresh workers join while others are polled
    std::atomic<std::size_t> mStarted{0};
    std::vector<std::uint32_t> mUnread;  // what no process could be started for: read on mThread at the end
    std::optional<cpu_set_t> mProcessors;  // those the workers may run on, when there is a choice
    int mWakeFd = -1;
    std::atomic<bool> mStop{false};
    std::thread mThread;

    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<std::int8_t> mKinds;  // per position: -1 not yet known, 0 not a photo, 1 a photo
    std::size_t mUnknownKinds = 0;
    std::vector<PhotoInfo> mInfos;
    std::vector<std::uint8_t> mReady;
    std::vector<std::uint32_t> mPhotoPositions;
    bool mPositionsBuilt = false;
};

}  // namespace PhotoFolder
