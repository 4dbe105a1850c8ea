// PhotoFolderSource: the walk, the reader that reads ahead, and the records it reads, in walk order.
#include "PhotoFolder/PhotoFolderSource.h"

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Foundation/Log.h"
#include "MetadataWorkers.h"
#include "PhotoWalk.h"
#include "UsableCores.h"

namespace PhotoFolder {

// Turns paths into photo records in walk order. open walks the paths and hands the files to the
// constructor, which sets a MetadataReader to work on mFiles. A record index is not a file index:
// photoPositions gives the place in mFiles of each photo, and recordAt goes through it to the
// reader's info. Warnings are given along the way, once each, as positions and records are first
// asked for. ForkPause holds the fork guard shared for as long as it lives.
ForkPause::ForkPause() { forkGuard().lock_shared(); }

ForkPause::~ForkPause() { forkGuard().unlock_shared(); }

unsigned PhotoFolderSourceOptions::defaultWorkers() { return usableCores(); }

// The number of usable cores, lowered when descriptors are scarce. With a soft limit of 64 and 20
// open, 52 count as used and (64 - 52) / 2 leaves room for 6 workers; the result is at least 1.
unsigned PhotoFolderSourceOptions::workerLimit() {
    // Room for what the host opens besides (the plug-in, the destination, Exiv2 in the fallback).
    constexpr std::size_t kReserved = 32;
    constexpr std::size_t kPerWorker = 2;  // both ends of its pipe while it is forked
    unsigned limit = defaultWorkers();
    rlimit descriptors{};
    if (::getrlimit(RLIMIT_NOFILE, &descriptors) != 0 || descriptors.rlim_cur == RLIM_INFINITY) return limit;
    std::size_t open = 0;
    std::error_code error;
    // The error code keeps an unreadable /proc from throwing; the count then stops where it got
    // to, and the reserve still applies.
    for (std::filesystem::directory_iterator it("/proc/self/fd", error), end; !error && it != end; it.increment(error))
        ++open;
    const std::size_t used = open + kReserved;
    const std::size_t room = descriptors.rlim_cur > used ? (descriptors.rlim_cur - used) / kPerWorker : 0;
    return static_cast<unsigned>(std::clamp<std::size_t>(room, 1, limit));
}

Foundation::Result<std::unique_ptr<PhotoFolderSource>> PhotoFolderSource::open(std::vector<std::filesystem::path> paths,
                                                                               Options options,
                                                                               std::vector<std::filesystem::path> listed) {
    auto walked = walkPhotoPaths(paths, listed);
    if (!walked) return walked.error();
    std::unique_ptr<PhotoFolderSource> source(new PhotoFolderSource(std::move(walked->files), std::move(options)));
    // These wait until the source exists, because warn sends them to the callback in its options.
    for (const auto& warning : walked->warnings) source->warn(warning);
    return source;
}

PhotoFolderSource::PhotoFolderSource(std::vector<WalkedFile> files, Options options)
    : mFiles(std::move(files)), mOptions(std::move(options)) {
    // A request for 0 workers becomes 1, and one above the limit is lowered to it.
    const unsigned workers = std::clamp(mOptions.workers, 1u, PhotoFolderSourceOptions::workerLimit());
    mReader = std::make_unique<MetadataReader>(mFiles, workers, mOptions.beforeRead, mOptions.timeout);
}

PhotoFolderSource::~PhotoFolderSource() = default;

void PhotoFolderSource::warn(const std::string& message) {
    if (mOptions.warn)
        mOptions.warn(message);
    else
        Foundation::Log(message);
}

const std::vector<std::uint32_t>& PhotoFolderSource::photoPositions() {
    if (mPositions == nullptr) {
        mPositions = &mReader->photoPositions();
        // A file named as such that is no photo is worth a word; one found in a folder is not.
        auto photo = mPositions->begin();
        for (std::uint32_t at = 0; at < mFiles.size(); ++at) {
            while (photo != mPositions->end() && *photo < at) ++photo;
            // Both sequences ascend, so one pass is enough: with positions 0 and 2, file 1 finds
            // photo already at 2 and is no photo.
            const bool isPhoto = photo != mPositions->end() && *photo == at;
            if (mFiles[at].named && !isPhoto) warn(mFiles[at].path + ": not a photo");
        }
    }
    return *mPositions;
}

std::size_t PhotoFolderSource::workerProcessCount() const { return mReader->processCount(); }

std::size_t PhotoFolderSource::recordCount() { return photoPositions().size(); }

// The index must be below recordCount; it is not checked here.
const ImageSource::PhotoRecord& PhotoFolderSource::recordAt(std::uint32_t index) {
    const auto& positions = photoPositions();
    // mWarnedThrough is the first record not yet looked at for problems. Asking for record 5 after
    // record 2 also fetches 3 and 4, so warnings keep walk order, and going back repeats none.
    for (; mWarnedThrough <= index; ++mWarnedThrough) {
        const std::uint32_t position = positions[mWarnedThrough];
        const auto& info = mReader->info(position);
        if (!info.problem.empty()) warn(mFiles[position].path + ": " + info.problem);
    }
    return mReader->info(positions[index]);
}

}  // namespace PhotoFolder
