// Worker processes that read metadata, the pipe protocol they speak, and the table that collects it.
//
// A worker sends frames: a 32-bit length (of what follows), a type byte, the payload. First one 'C'
// frame per file of its share, in order (one byte, 1: a photo), then one 'P' frame per photo in share
// order: the 32-bit position, then the encoded PhotoInfo. It writes each frame as soon as it has it,
// so the first file that it has not answered when it dies or stalls is the one it is stuck on.
#include "MetadataWorkers.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <shared_mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "ImageFormats.h"
#include "PhotoFile.h"
#include "PhotoInfoCodec.h"
#include "StartPrefetcher.h"

namespace PhotoFolder {
namespace {

constexpr std::uint8_t kClassifiedFrame = 'C';
constexpr std::uint8_t kPhotoFrame = 'P';
constexpr std::uint32_t kLargestFrame = 64u << 20;
// Small chunks keep the first answers quick and the shares even; a few dozen photos take milliseconds.
constexpr std::size_t kLargestChunk = 32;
// How long the collector lets answers gather in the pipes after taking some: a worker's write then
// seldom has a reader to wake, which would cost it more than the write.
constexpr auto kGatherTime = std::chrono::milliseconds(2);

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

// What a worker can tell without reading: the name's extension, as isPhoto falls back to.
bool hasPhotoName(const WalkedFile& file) {
    const auto slash = file.path.rfind('/');
    return hasImageExtension(slash == std::string::npos ? file.path : std::string_view(file.path).substr(slash + 1));
}

bool classify(const WalkedFile& file) {
    try {
        return isPhoto(file);
    } catch (...) {
        return hasPhotoName(file);
    }
}

// Nothing thrown while one photo is read (by Exiv2, by the hook, out of memory) ends the others.
PhotoInfo readGuarded(const WalkedFile& file, const ReadHook& beforeRead) {
    try {
        if (beforeRead) beforeRead(file.path);
        return readPhotoInfo(file);
    } catch (const std::bad_alloc&) {
        return basicPhotoInfo(file, "out of memory while reading its metadata");
    } catch (const std::exception& error) {
        return basicPhotoInfo(file, std::string("unreadable metadata: ") + error.what());
    } catch (...) {
        return basicPhotoInfo(file, "unreadable metadata");
    }
}

// The processors a process may run on, when there is more than one to choose from.
std::optional<cpu_set_t> processorsToSpreadOver() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0 || CPU_COUNT(&allowed) < 2) return std::nullopt;
    return allowed;
}

// A forked process starts on its parent's processor and waits there until the parent gives way (on
// a busy machine about a millisecond, all the time a one-photo export sets up its plug-in): it is
// sent to the others allowed, and given them all back once it has answered.
bool sendAway(pid_t pid, const cpu_set_t& allowed) {
    cpu_set_t others = allowed;
    const int here = ::sched_getcpu();
    if (here < 0 || !CPU_ISSET(here, &others)) return false;
    CPU_CLR(here, &others);
    return ::sched_setaffinity(pid, sizeof others, &others) == 0;
}

[[noreturn]] void runWorker(const std::vector<WalkedFile>& files, const std::vector<std::uint32_t>& share, int fd,
                            const ReadHook& beforeRead, pid_t parent, const std::optional<cpu_set_t>& processors) {
    // Dies with the host however it ends; a host already gone before this call is caught by the check.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);
    // Its own group: the host ends it and anything it started with one kill, and a terminal's ^C goes
    // to the host, which decides.
    ::setpgid(0, 0);
    closeOtherDescriptors(fd);
    for (int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::signal(number, SIG_DFL);
    // With TZ unset, mktime checks /etc/localtime anew on every call (a stat a date read); named, the
    // same zone is read once.
    if (::getenv("TZ") == nullptr && ::access("/etc/localtime", R_OK) == 0) ::setenv("TZ", ":/etc/localtime", 1);
    // Sent away from the host's processor or not yet, the threads it starts may run on all of them.
    if (processors) ::sched_setaffinity(0, sizeof *processors, &*processors);

    try {
        std::string frame;
        std::vector<bool> photo(share.size());
        std::vector<std::string> paths;
        paths.reserve(share.size());
        for (const std::uint32_t position : share) paths.push_back(files[position].path);
        // Storage works on the next files' starts while one is looked at; the worker ends with _exit,
        // which ends the prefetching wherever it is. A single file has nothing after it to fetch.
        std::optional<StartPrefetcher> prefetcher;
        if (share.size() > 1)
            prefetcher.emplace(std::move(paths),
                               [](const std::string& path) { prefetchStart(path, kMetadataHeadLength); });
        for (std::size_t i = 0; i < share.size(); ++i) {
            if (prefetcher) prefetcher->lookAt(i);
            photo[i] = classify(files[share[i]]);
            beginFrame(frame, kClassifiedFrame);
            frame.push_back(photo[i] ? 1 : 0);
            endFrame(frame);
            if (!writeAll(fd, frame)) ::_exit(1);
        }
        for (std::size_t i = 0; i < share.size(); ++i) {
            if (!photo[i]) continue;
            const WalkedFile& file = files[share[i]];
            beginFrame(frame, kPhotoFrame);
            appendRaw<std::uint32_t>(frame, share[i]);
            encodePhotoInfo(readGuarded(file, beforeRead), frame);
            endFrame(frame);
            if (!writeAll(fd, frame)) ::_exit(1);
        }
    } catch (...) {
        ::_exit(2);  // out of memory even for the little that is left: the host sorts it out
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

bool isPhotoHere(const WalkedFile& file) {
    std::shared_lock reading(forkGuard());
    return classify(file);
}

PhotoInfo readPhotoInfoHere(const WalkedFile& file) {
    std::shared_lock reading(forkGuard());
    return readGuarded(file, {});
}

// Kills the worker and everything it started (unless it is known to have finished) and reaps it; its
// wait status, or none when there was none to read (a host that ignores SIGCHLD leaves none).
std::optional<int> stopAndReap(pid_t pid, bool stopFirst) {
    if (stopFirst) {
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);
    }
    int status = 0;
    pid_t reaped;
    while ((reaped = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (reaped != pid) return std::nullopt;
    return status;
}

std::string describeEnd(int status) {
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    return "unknown end";
}

std::string describeDuration(std::chrono::milliseconds duration) {
    const auto ms = duration.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

}  // namespace

std::shared_mutex& forkGuard() {
    static std::shared_mutex guard;
    return guard;
}

MetadataReader::MetadataReader(const std::vector<WalkedFile>& files, unsigned workers, ReadHook beforeRead,
                               std::chrono::milliseconds timeout)
    : mFiles(files),
      mBeforeRead(std::move(beforeRead)),
      mTimeout(timeout),
      mKinds(files.size(), -1),
      mUnknownKinds(files.size()),
      mInfos(files.size()),
      mReady(files.size(), 0) {
    // The XMP toolkit is started where photos are read (readPhotoInfo): in each worker, so that the
    // host forks them without waiting for it.
    if (files.empty()) return;
    mProcessors = processorsToSpreadOver();
    std::vector<std::uint32_t> unstarted;
    mWakeFd = ::eventfd(0, EFD_CLOEXEC);
    for (auto& share : splitIntoShares(files.size(), std::max(1u, workers))) {
        if (mWakeFd >= 0 && startWorker(share)) continue;
        unstarted.insert(unstarted.end(), share.begin(), share.end());
    }
    mThread = std::thread([this, unstarted = std::move(unstarted)]() mutable {
        collect();
        if (mStop) return;
        unstarted.insert(unstarted.end(), mUnread.begin(), mUnread.end());
        readInProcess(std::move(unstarted));
        answerUnanswered();
    });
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
        if (worker.pid > 0) stopAndReap(worker.pid, true);
    }
    if (mWakeFd >= 0) ::close(mWakeFd);
}

bool MetadataReader::startWorker(std::vector<std::uint32_t> share) {
    std::unique_lock forking(forkGuard());
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return false;
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(ends[0]);
        runWorker(mFiles, share, ends[1], mBeforeRead, parent, mProcessors);
    }
    ::close(ends[1]);
    if (pid < 0) {
        ::close(ends[0]);
        return false;
    }
    ::setpgid(pid, pid);  // here too, so that no kill of its group can come before the worker's own call
    Worker worker;
    worker.sentAway = mProcessors && sendAway(pid, *mProcessors);
    worker.pid = pid;
    worker.fd = ends[0];
    worker.share = std::move(share);
    worker.lastHeard = Clock::now();
    mWorkers.push_back(std::move(worker));
    ++mStarted;
    return true;
}

void MetadataReader::publishKinds(const std::vector<std::uint32_t>& positions, const std::vector<std::uint8_t>& kinds) {
    if (positions.empty()) return;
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

// The last resort when no process can be started: the files are read on this thread.
void MetadataReader::readInProcess(std::vector<std::uint32_t> positions) {
    std::sort(positions.begin(), positions.end());
    std::vector<std::uint8_t> kinds(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        if (mStop) return;
        kinds[i] = isPhotoHere(mFiles[positions[i]]) ? 1 : 0;
    }
    publishKinds(positions, kinds);
    std::vector<std::pair<std::uint32_t, PhotoInfo>> done;
    for (const auto position : positions) {
        if (mStop) return;
        {
            std::lock_guard lock(mMutex);
            if (mKinds[position] != 1 || mReady[position]) continue;
        }
        done.emplace_back(position, readPhotoInfoHere(mFiles[position]));
        publish(done);
    }
}

// Whatever no worker answered (a file that changed between two workers' looks) still gets an answer,
// so that no caller waits for ever.
void MetadataReader::answerUnanswered() {
    std::vector<std::pair<std::uint32_t, PhotoInfo>> done;
    std::vector<std::uint32_t> unknown;
    std::vector<std::uint8_t> kinds;
    {
        std::lock_guard lock(mMutex);
        for (std::uint32_t at = 0; at < mFiles.size(); ++at) {
            if (mKinds[at] < 0) {
                unknown.push_back(at);
                kinds.push_back(hasPhotoName(mFiles[at]) ? 1 : 0);
            }
            if ((mKinds[at] == 1 || (mKinds[at] < 0 && kinds.back())) && !mReady[at])
                done.emplace_back(at, basicPhotoInfo(mFiles[at], "no answer from the metadata reader"));
        }
    }
    publishKinds(unknown, kinds);
    publish(done);
}

// Takes the complete frames out of worker.pending; false when one is malformed or out of order.
bool MetadataReader::takeFrames(Worker& worker, std::vector<std::pair<std::uint32_t, PhotoInfo>>& done) {
    std::size_t at = 0;
    const std::string& bytes = worker.pending;
    std::vector<std::uint32_t> classified;
    std::vector<std::uint8_t> kinds;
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
        if (type == kClassifiedFrame && payload.size() == 1 && worker.kinds.size() < worker.share.size()) {
            classified.push_back(worker.share[worker.kinds.size()]);
            kinds.push_back(payload[0] ? 1 : 0);
            worker.kinds.push_back(kinds.back());
            if (worker.kinds.size() == worker.share.size()) skipNonPhotos(worker);
            continue;
        }
        std::uint32_t position = 0;
        if (type != kPhotoFrame || worker.kinds.size() < worker.share.size() || payload.size() < sizeof position) {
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
    publishKinds(classified, kinds);
    return good;
}

// Reaps an ended worker (stopping it first unless it finished) and sorts out what it left undone: the
// file it was on keeps what is known of it, the rest goes to a fresh worker (when restart is set and
// one can be started) or is left in mUnread.
void MetadataReader::finishWorker(Worker& worker, End end, bool restart) {
    if (worker.fd >= 0) {
        ::close(worker.fd);
        worker.fd = -1;
    }
    std::string why = "no answer";
    if (worker.pid > 0) {
        if (const auto status = stopAndReap(worker.pid, end != End::Finished)) why = describeEnd(*status);
        worker.pid = -1;
    }
    why = end == End::TimedOut ? "the metadata reader timed out on this file (no answer for " +
                                     describeDuration(mTimeout) + ")"
                               : "the metadata reader stopped on this file (" + why + ")";

    // A worker that ends with files unanswered has failed, whatever its status said (or when a host
    // that ignores SIGCHLD leaves none to read).
    std::vector<std::uint32_t> rest;
    std::vector<std::pair<std::uint32_t, PhotoInfo>> done;
    const std::size_t classified = worker.kinds.size();
    if (classified < worker.share.size()) {
        // Stuck while telling photos from other files: judge this one by its name.
        const std::uint32_t suspect = worker.share[classified];
        const std::uint8_t photo = hasPhotoName(mFiles[suspect]) ? 1 : 0;
        publishKinds({suspect}, {photo});
        if (photo) done.emplace_back(suspect, basicPhotoInfo(mFiles[suspect], why));
        for (std::size_t i = 0; i < classified; ++i)
            if (worker.kinds[i]) rest.push_back(worker.share[i]);
        rest.insert(rest.end(), worker.share.begin() + static_cast<std::ptrdiff_t>(classified) + 1,
                    worker.share.end());
    } else if (worker.next < worker.share.size()) {
        const std::uint32_t suspect = worker.share[worker.next];
        done.emplace_back(suspect, basicPhotoInfo(mFiles[suspect], why));
        for (std::size_t i = worker.next + 1; i < worker.share.size(); ++i)
            if (worker.kinds[i]) rest.push_back(worker.share[i]);
    }
    publish(done);
    worker.kinds.resize(worker.share.size());
    worker.next = worker.share.size();
    if (rest.empty()) return;
    if (!restart || !startWorker(rest)) mUnread.insert(mUnread.end(), rest.begin(), rest.end());
}

void MetadataReader::skipNonPhotos(Worker& worker) {
    while (worker.next < worker.share.size() && !worker.kinds[worker.next]) ++worker.next;
}

void MetadataReader::collect() {
    std::vector<std::pair<std::uint32_t, PhotoInfo>> done;
    std::vector<pollfd> polled;
    std::vector<Worker*> owners;
    std::vector<char> chunk(1 << 16);
    const bool deadlines = mTimeout.count() > 0;
    for (;;) {
        polled.clear();
        owners.clear();
        polled.push_back({mWakeFd, POLLIN, 0});
        auto now = Clock::now();
        int wait = -1;  // until the nearest deadline
        for (auto& worker : mWorkers) {
            if (worker.fd < 0) continue;
            polled.push_back({worker.fd, POLLIN, 0});
            owners.push_back(&worker);
            if (!deadlines) continue;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(worker.lastHeard + mTimeout - now).count();
            const int bounded = static_cast<int>(std::clamp<long long>(left, 0, 60000));
            wait = wait < 0 ? bounded : std::min(wait, bounded);
        }
        if (owners.empty()) break;
        const int ready = ::poll(polled.data(), polled.size(), wait);
        if (ready < 0 && errno != EINTR) break;
        if (mStop || (ready > 0 && polled[0].revents)) return;
        now = Clock::now();
        for (std::size_t i = 0; ready > 0 && i < owners.size(); ++i) {
            if (polled[i + 1].revents == 0) continue;
            Worker& worker = *owners[i];
            const ssize_t n = ::read(worker.fd, chunk.data(), chunk.size());
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n > 0) {
                if (std::exchange(worker.sentAway, false))
                    ::sched_setaffinity(worker.pid, sizeof *mProcessors, &*mProcessors);
                worker.lastHeard = now;
                worker.pending.append(chunk.data(), static_cast<std::size_t>(n));
                const bool good = takeFrames(worker, done);
                publish(done);
                if (!good) finishWorker(worker, End::Failed, true);
                continue;
            }
            // The end of the pipe is the worker's exit; an error on it is not, so that one is stopped.
            finishWorker(worker, n < 0 ? End::Failed : End::Finished, true);
        }
        // Down to about one answer a worker, answers are taken as they come: gathering them would only
        // keep the export waiting. A stop ends the gathering at once.
        std::size_t unanswered = 0;
        for (const Worker* worker : owners) unanswered += worker->share.size() - worker->next;
        if (ready > 0 && unanswered > owners.size()) {
            pollfd wake{mWakeFd, POLLIN, 0};
            ::poll(&wake, 1, static_cast<int>(kGatherTime.count()));
        }
        if (!deadlines) continue;
        for (Worker* worker : owners)
            if (worker->fd >= 0 && now - worker->lastHeard >= mTimeout) finishWorker(*worker, End::TimedOut, true);
    }
    for (auto& worker : mWorkers)
        if (worker.fd >= 0 || worker.pid > 0) finishWorker(worker, End::Failed, false);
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
