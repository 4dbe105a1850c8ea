// Having storage read the starts of a worker's next files while it looks at one.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace PhotoFolder {

/// Fetches the starts of files a little ahead of the one being looked at, on a thread of its own, so
/// that an open that never returns (a mount that stopped answering) holds up only the fetching, and a
/// deadline falls on the file that hangs, not on the one before it.
class StartPrefetcher {
public:
    /// What fetching one file's start does.
    using Fetch = std::function<void(const std::string& path)>;

    /// How many files ahead of the one looked at the fetching goes, and how often it is woken to catch
    /// up (each wake-up costs the looker a system call).
    static constexpr std::size_t kAhead = 8;
    static constexpr std::size_t kWakeEvery = 4;

    /// Starts fetching paths in order, never more than kAhead past the one looked at (at first, the
    /// first). The thread owns the paths, fetch and its pace.
    StartPrefetcher(std::vector<std::string> paths, Fetch fetch);
    /// Tells the thread to stop after the fetch it is in, without waiting for it: however long that
    /// takes, the thread holds nothing of the prefetcher's owner. A process that ends meanwhile (a
    /// worker's _exit) ends it wherever it is.
    ~StartPrefetcher();
    StartPrefetcher(const StartPrefetcher&) = delete;
    StartPrefetcher& operator=(const StartPrefetcher&) = delete;

    /// The file at index in paths is being looked at.
    void lookAt(std::size_t index);

private:
    struct Shared;
    std::shared_ptr<Shared> mShared;
};

}  // namespace PhotoFolder
