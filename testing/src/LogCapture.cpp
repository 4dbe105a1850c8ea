// Foundation's log collected for a scope.
#include "TestSupport/LogCapture.h"

#include <mutex>
#include <string_view>
#include <utility>

namespace TestSupport {

// Log messages go into a mutex-guarded list until the capture ends and the previous sink returns.
// The sink shares ownership of the list, so the list lives as long as either holds it.
struct LogCapture::Messages {
    mutable std::mutex mutex;
    std::vector<std::string> list;
};

LogCapture::LogCapture() : mMessages(std::make_shared<Messages>()) {
    mPrevious = Foundation::setLogSink([messages = mMessages](std::string_view message) {
        std::lock_guard lock(messages->mutex);
        messages->list.emplace_back(message);
    });
}

LogCapture::~LogCapture() { Foundation::setLogSink(std::move(mPrevious)); }

std::vector<std::string> LogCapture::messages() const {
    std::lock_guard lock(mMessages->mutex);
    // Copied under the lock, so later messages cannot disturb the caller's vector.
    return mMessages->list;
}

}  // namespace TestSupport
