// The prefetching thread and the pace it keeps: it shares only what it owns with the one looking.
#include "StartPrefetcher.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace PhotoFolder {

// Most looks cost the looker no system call: the thread waits when it is kAhead files ahead, and is
// woken only when the looker has come kWakeEvery files nearer.
struct StartPrefetcher::Shared {
    Shared(std::vector<std::string> toFetch, Fetch fetchOne) : paths(std::move(toFetch)), fetch(std::move(fetchOne)) {}

    const std::vector<std::string> paths;
    const Fetch fetch;
    std::mutex mutex;
    std::condition_variable moved;
    std::size_t lookedAt = 0;
    bool waiting = false;
    bool abandoned = false;

    // Whether to fetch paths[index]: once the looker is near enough, unless it has gone.
    bool waitUntilNear(std::size_t index) {
        std::unique_lock lock(mutex);
        waiting = true;
        moved.wait(lock, [&] { return abandoned || index < lookedAt + kAhead; });
        waiting = false;
        return !abandoned;
    }
};

StartPrefetcher::StartPrefetcher(std::vector<std::string> paths, Fetch fetch)
    : mShared(std::make_shared<Shared>(std::move(paths), std::move(fetch))) {
    // Detached, never joined: joining would wait for an open that may never return. Without a thread
    // nothing is fetched ahead, which only costs time.
    try {
        std::thread([shared = mShared] {
            for (std::size_t i = 0; i < shared->paths.size() && shared->waitUntilNear(i); ++i)
                shared->fetch(shared->paths[i]);
        }).detach();
    } catch (const std::system_error&) {
    }
}

StartPrefetcher::~StartPrefetcher() {
    std::lock_guard lock(mShared->mutex);
    mShared->abandoned = true;
    if (mShared->waiting) mShared->moved.notify_one();
}

void StartPrefetcher::lookAt(std::size_t index) {
    std::lock_guard lock(mShared->mutex);
    mShared->lookedAt = index;
    if (mShared->waiting && index % kWakeEvery == 0) mShared->moved.notify_one();
}

}  // namespace PhotoFolder
