// Worker processes that read metadata, the pipe protocol they speak, and the table that collects it.
//
// A worker sends frames: a 32-bit length (of what follows), a type byte, the payload. First one 'C'
// frame with a byte per file of its share (1: a photo), then one 'P' frame per photo in share order:
// the 32-bit position, then the encoded PhotoInfo. It writes each frame as soon as it has it, so the
// first photo that it has not answered when it dies is the one it died on.
#include "MetadataWorkers.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <shared_mutex>

#include "PhotoInfoCodec.h"

namespace PhotoFolder {
namespace {

constexpr std::uint8_t kClassifiedFrame = 'C';
constexpr std::uint8_t kPhotoFrame = 'P';
constexpr std::uint32_t kLargestFrame = 64u << 20;
// Small chunks keep the first answers quick and the shares even; a few dozen photos take milliseconds.
constexpr std::size_t kLargestChunk = 32;

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void beginFrame(std::string& frame, std::uint8_t type) {
    frame.assign(sizeof(std::uint32_t), '\0');
    frame.push_back(static_cast<char>(type));
}

void endFrame(std::string& frame) {
    const auto length = static_cast<std::uint32_t>(frame.size() - sizeof(std::uint32_t));
    std::memcpy(frame.data(), &length, sizeof length);
}

template <class T>
void appendRaw(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

// Leaves only the pipe to the parent open, so that the worker holds no other descriptor of the host
// (another worker's pipe, a socket) past its time.
void closeOtherDescriptors(int keep) {
    if (keep > 3) ::close_range(3, static_cast<unsigned>(keep - 1), 0);
    ::close_range(static_cast<unsigned>(keep + 1), ~0u, 0);
}

[[noreturn]] void runWorker(const std::vector<WalkedFile>& files, const std::vector<std::uint32_t>& share, int fd,
                            const ReadHook& beforeRead) {
    closeOtherDescriptors(fd);
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::signal(number, SIG_DFL);

    std::string frame;
    std::vector<bool> photo(share.size());
    beginFrame(frame, kClassifiedFrame);
    for (std::size_t i = 0; i < share.size(); ++i) {
        photo[i] = isPhoto(files[share[i]]);
        frame.push_back(photo[i] ? 1 : 0);
    }
    endFrame(frame);
    if (!writeAll(fd, frame)) ::_exit(1);

    for (std::size_t i = 0; i < share.size(); ++i) {
        if (!photo[i]) continue;
        const WalkedFile& file = files[share[i]];
        if (beforeRead) beforeRead(file.path);
        beginFrame(frame, kPhotoFrame);
        appendRaw<std::uint32_t>(frame, share[i]);
        encodePhotoInfo(readPhotoInfo(file), frame);
        endFrame(frame);
        if (!writeAll(fd, frame)) ::_exit(1);
    }
    ::_exit(0);
}

std::vector<std::vector<std::uint32_t>> splitIntoShares(std::size_t fileCount, unsigned workers) {
    const std::size_t chunk = std::clamp<std::size_t>(fileCount / (std::size_t{workers} * 8), 1, kLargestChunk);
    const std::size_t chunks = (fileCount + chunk - 1) / chunk;
    std::vector<std::vector<std::uint32_t>> shares(std::min<std::size_t>(workers, chunks));
    for (std::size_t c = 0; c < chunks; ++c) {
        auto& share = shares[c % shares.size()];
        for (std::size_t at = c * chunk; at < std::min(fileCount, (c + 1) * chunk); ++at)
            share.push_back(static_cast<std::uint32_t>(at));
    }
    return shares;
}

// Held shared while a thread of this process reads with Exiv2, and exclusively while forking: a
// worker forked in the middle of another reader's XMP decoding would inherit the XMP toolkit's lock
// held, and wait for it for ever.
std::shared_mutex& forkGuard() {
    static std::shared_mutex guard;
    return guard;
}

bool isPhotoHere(const WalkedFile& file) {
    std::shared_lock reading(forkGuard());
    return isPhoto(file);
}

PhotoInfo readPhotoInfoHere(const WalkedFile& file) {
    std::shared_lock reading(forkGuard());
    return readPhotoInfo(file);
}

std::string describeEnd(int status) {
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    return "unknown end";
}

}  // namespace

MetadataReader::MetadataReader(const std::vector<WalkedFile>& files, unsigned workers, ReadHook beforeRead)
    : mFiles(files),
      mKinds(files.size(), -1),
      mUnknownKinds(files.size()),
      mInfos(files.size()),
      mReady(files.size(), 0) {
    initializeMetadataReading();
    if (files.empty()) return;
    if (workers > 1) startProcesses(workers, beforeRead);
    if (mWorkers.empty())
        mThread = std::thread([this] { readInProcess(); });
    else
        mThread = std::thread([this] { collect(); });
}

MetadataReader::~MetadataReader() {
    mStop = true;
    if (mWakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(mWakeFd, &one, sizeof one);
    }
    if (mThread.joinable()) mThread.join();
    for (auto& worker : mWorkers) {
        if (worker.fd >= 0) ::close(worker.fd);
        if (worker.pid > 0) {
            ::kill(worker.pid, SIGKILL);
            int status = 0;
            while (::waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    if (mWakeFd >= 0) ::close(mWakeFd);
}

void MetadataReader::startProcesses(unsigned count, const ReadHook& beforeRead) {
    mWakeFd = ::eventfd(0, EFD_CLOEXEC);
    if (mWakeFd < 0) return;  // read in this process instead
    auto shares = splitIntoShares(mFiles.size(), count);
    std::unique_lock forking(forkGuard());
    for (auto& share : shares) {
        Worker worker;
        worker.share = std::move(share);
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) == 0) {
            worker.pid = ::fork();
            if (worker.pid == 0) {
                ::close(ends[0]);
                runWorker(mFiles, worker.share, ends[1], beforeRead);
            }
            ::close(ends[1]);
            if (worker.pid > 0)
                worker.fd = ends[0];
            else
                ::close(ends[0]);
        }
        // A worker that could not be started leaves its share to be read here.
        mWorkers.push_back(std::move(worker));
    }
}

void MetadataReader::publishKinds(const std::vector<std::uint32_t>& positions, const std::vector<std::uint8_t>& kinds) {
    std::lock_guard lock(mMutex);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (mKinds[positions[i]] >= 0) continue;
        mKinds[positions[i]] = kinds[i] ? 1 : 0;
        --mUnknownKinds;
    }
    mChanged.notify_all();
}

void MetadataReader::publish(std::vector<std::pair<std::uint32_t, PhotoInfo>>& done) {
    if (done.empty()) return;
    std::lock_guard lock(mMutex);
    for (auto& [position, info] : done) {
        if (mReady[position]) continue;  // an answer once given stays: callers hold references to it
        mInfos[position] = std::move(info);
        mReady[position] = 1;
    }
    done.clear();
    mChanged.notify_all();
}

void MetadataReader::readInProcess() {
    std::vector<std::uint32_t> positions(mFiles.size());
    std::vector<std::uint8_t> kinds(mFiles.size());
    for (std::uint32_t at = 0; at < mFiles.size(); ++at) {
        if (mStop) return;
        positions[at] = at;
        kinds[at] = isPhotoHere(mFiles[at]) ? 1 : 0;
    }
    publishKinds(positions, kinds);
    std::vector<std::uint32_t> photos;
    for (std::uint32_t at = 0; at < mFiles.size(); ++at)
        if (kinds[at]) photos.push_back(at);
    reread(std::move(photos));
}

void MetadataReader::reread(std::vector<std::uint32_t> positions) {
    std::sort(positions.begin(), positions.end());
    std::vector<std::pair<std::uint32_t, PhotoInfo>> done;
    for (const auto position : positions) {
        if (mStop) return;
        done.emplace_back(position, readPhotoInfoHere(mFiles[position]));
        publish(done);
    }
}

// Takes the complete frames out of worker.pending; false when one is malformed or out of order.
bool MetadataReader::takeFrames(Worker& worker, std::vector<std::pair<std::uint32_t, PhotoInfo>>& done) {
    std::size_t at = 0;
    const std::string& bytes = worker.pending;
    bool good = true;
    while (good && bytes.size() - at >= sizeof(std::uint32_t)) {
        std::uint32_t length = 0;
        std::memcpy(&length, bytes.data() + at, sizeof length);
        if (length == 0 || length > kLargestFrame) {
            good = false;
            break;
        }
        if (bytes.size() - at - sizeof length < length) break;
        const std::string_view frame(bytes.data() + at + sizeof length, length);
        at += sizeof length + length;
        const auto type = static_cast<std::uint8_t>(frame[0]);
        const std::string_view payload = frame.substr(1);
        if (type == kClassifiedFrame && !worker.classified && payload.size() == worker.share.size()) {
            worker.kinds.assign(payload.begin(), payload.end());
            publishKinds(worker.share, worker.kinds);
            worker.classified = true;
            skipNonPhotos(worker);
            continue;
        }
        std::uint32_t position = 0;
        if (type != kPhotoFrame || !worker.classified || payload.size() < sizeof position) {
            good = false;
            break;
        }
        std::memcpy(&position, payload.data(), sizeof position);
        auto info = decodePhotoInfo(payload.substr(sizeof position));
        if (!info || worker.next >= worker.share.size() || worker.share[worker.next] != position) {
            good = false;
            break;
        }
        done.emplace_back(position, std::move(*info));
        ++worker.next;
        skipNonPhotos(worker);
    }
    worker.pending.erase(0, at);
    return good;
}

// Reaps an ended worker (stopping it first when it failed) and sorts out what it left undone: the photo
// it was reading keeps what is known of it, the rest are read here.
void MetadataReader::finishWorker(Worker& worker, bool failed, std::vector<std::uint32_t>& rereads) {
    if (worker.fd >= 0) {
        ::close(worker.fd);
        worker.fd = -1;
    }
    std::string end = "no answer";
    if (worker.pid > 0) {
        if (failed) ::kill(worker.pid, SIGKILL);
        int status = 0;
        pid_t reaped;
        while ((reaped = ::waitpid(worker.pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (reaped == worker.pid && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) end = describeEnd(status);
        worker.pid = -1;
    }
    if (!worker.classified) {
        // Ended before it said which files are photos (or never started): all of it is read here.
        worker.kinds.resize(worker.share.size());
        for (std::size_t i = 0; i < worker.share.size(); ++i)
            worker.kinds[i] = isPhotoHere(mFiles[worker.share[i]]) ? 1 : 0;
        publishKinds(worker.share, worker.kinds);
        worker.classified = true;
        skipNonPhotos(worker);
    } else if (worker.next < worker.share.size()) {
        // A worker that ends with photos unanswered has failed, whatever its status said (or when a
        // host that ignores SIGCHLD leaves none to read).
        const std::uint32_t suspect = worker.share[worker.next++];
        std::vector<std::pair<std::uint32_t, PhotoInfo>> done;
        const std::string why = "the metadata reader stopped on this file (" + end + ")";
        done.emplace_back(suspect, basicPhotoInfo(mFiles[suspect], why));
        publish(done);
    }
    for (std::size_t i = worker.next; i < worker.share.size(); ++i)
        if (worker.kinds[i]) rereads.push_back(worker.share[i]);
    worker.next = worker.share.size();
}

void MetadataReader::skipNonPhotos(Worker& worker) {
    while (worker.next < worker.share.size() && !worker.kinds[worker.next]) ++worker.next;
}

void MetadataReader::collect() {
    std::vector<std::uint32_t> rereads;
    std::vector<std::pair<std::uint32_t, PhotoInfo>> done;
    for (auto& worker : mWorkers)
        if (worker.fd < 0) finishWorker(worker, true, rereads);

    std::vector<pollfd> polled;
    std::vector<Worker*> owners;
    std::vector<char> chunk(1 << 16);
    for (;;) {
        polled.clear();
        owners.clear();
        polled.push_back({mWakeFd, POLLIN, 0});
        for (auto& worker : mWorkers) {
            if (worker.fd < 0) continue;
            polled.push_back({worker.fd, POLLIN, 0});
            owners.push_back(&worker);
        }
        if (owners.empty()) break;
        if (::poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (mStop || polled[0].revents) return;
        for (std::size_t i = 0; i < owners.size(); ++i) {
            if (polled[i + 1].revents == 0) continue;
            Worker& worker = *owners[i];
            const ssize_t n = ::read(worker.fd, chunk.data(), chunk.size());
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n > 0) {
                worker.pending.append(chunk.data(), static_cast<std::size_t>(n));
                const bool good = takeFrames(worker, done);
                publish(done);
                if (!good) finishWorker(worker, true, rereads);
                continue;
            }
            // The end of the pipe is the worker's exit; an error on it is not, so that one is stopped.
            finishWorker(worker, n < 0, rereads);
        }
    }
    if (mStop) return;
    for (auto& worker : mWorkers)
        if (worker.fd >= 0 || worker.pid > 0) finishWorker(worker, true, rereads);
    reread(std::move(rereads));
}

const std::vector<std::uint32_t>& MetadataReader::photoPositions() {
    std::unique_lock lock(mMutex);
    mChanged.wait(lock, [&] { return mUnknownKinds == 0; });
    if (!mPositionsBuilt) {
        for (std::uint32_t at = 0; at < mKinds.size(); ++at)
            if (mKinds[at] == 1) mPhotoPositions.push_back(at);
        mPositionsBuilt = true;
    }
    return mPhotoPositions;
}

const PhotoInfo& MetadataReader::info(std::uint32_t position) {
    std::unique_lock lock(mMutex);
    mChanged.wait(lock, [&] { return mReady[position] != 0; });
    return mInfos[position];
}

}  // namespace PhotoFolder
