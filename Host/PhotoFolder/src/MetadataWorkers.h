// Reading ahead in forked worker processes (or on one thread) into a table that answers per photo.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "PhotoMetadata.h"
#include "PhotoWalk.h"

namespace PhotoFolder {

/// Runs in a worker process before each photo is read there (tests make a worker die with it).
using ReadHook = std::function<void(const std::string& path)>;

class MetadataReader {
public:
    /// Starts reading files (which must outlive the reader). With one worker the reading runs on a
    /// thread of this process; with more, in that many processes, all forked here before the reader
    /// starts its own thread. Each process takes every workers-th chunk of the file list and sends its
    /// results in order; the photos of a process that dies are read again here, except the one it
    /// died on, which keeps what is known of it and says why.
    MetadataReader(const std::vector<WalkedFile>& files, unsigned workers, ReadHook beforeRead);
    /// Stops reading: worker processes are killed and reaped, the thread joined.
    ~MetadataReader();

    MetadataReader(const MetadataReader&) = delete;
    MetadataReader& operator=(const MetadataReader&) = delete;

    /// Blocks until each file is known to be a photo or not; the positions of the photos in the file
    /// list, ascending.
    const std::vector<std::uint32_t>& photoPositions();
    /// Blocks until the photo at that position of the file list is read.
    const PhotoInfo& info(std::uint32_t position);

    /// How many worker processes were started (0 when reading in this process).
    std::size_t processCount() const { return mWorkers.size(); }

private:
    struct Worker {
        pid_t pid = -1;
        int fd = -1;
        std::vector<std::uint32_t> share;  // positions, in the order the worker takes them
        std::vector<std::uint8_t> kinds;   // per share entry, once classified: 1 for a photo
        std::size_t next = 0;              // in share: the first photo not yet answered
        bool classified = false;
        std::string pending;               // bytes of a frame not yet complete
    };

    void startProcesses(unsigned count, const ReadHook& beforeRead);
    void readInProcess();
    void collect();
    bool takeFrames(Worker& worker, std::vector<std::pair<std::uint32_t, PhotoInfo>>& done);
    void finishWorker(Worker& worker, bool failed, std::vector<std::uint32_t>& rereads);
    static void skipNonPhotos(Worker& worker);
    void reread(std::vector<std::uint32_t> positions);
    void publishKinds(const std::vector<std::uint32_t>& positions, const std::vector<std::uint8_t>& kinds);
    void publish(std::vector<std::pair<std::uint32_t, PhotoInfo>>& done);

    const std::vector<WalkedFile>& mFiles;
    std::vector<Worker> mWorkers;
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
