// The system log: standard error by default, or the sink a host installs.
#include "Foundation/Log.h"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace Foundation {

namespace {

struct LogState {
    std::mutex mutex;
    std::shared_ptr<const LogSink> sink;  // none: standard error
};

// Never destroyed, so that objects torn down at exit can still log.
LogState& state() {
    static LogState* theState = new LogState;
    return *theState;
}

void writeToStandardError(std::string_view message) {
    // One write per entry, so that entries of several threads or processes do not interleave.
    std::string entry;
    entry.reserve(message.size() + 1);
    entry.append(message);
    entry.push_back('\n');
    static std::mutex theWriteMutex;
    std::lock_guard lock(theWriteMutex);
    const char* data = entry.data();
    std::size_t left = entry.size();
    while (left > 0) {
        ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

}  // namespace

void Log(std::string_view message) {
    std::shared_ptr<const LogSink> sink;
    {
        std::lock_guard lock(state().mutex);
        sink = state().sink;
    }
    // Called outside the lock: a sink may itself log or replace the sink.
    if (sink) {
        (*sink)(message);
    } else {
        writeToStandardError(message);
    }
}

LogSink setLogSink(LogSink sink) {
    std::shared_ptr<const LogSink> next;
    if (sink) next = std::make_shared<const LogSink>(std::move(sink));
    std::shared_ptr<const LogSink> previous;
    {
        std::lock_guard lock(state().mutex);
        previous = std::exchange(state().sink, std::move(next));
    }
    return previous ? *previous : LogSink();
}

}  // namespace Foundation
