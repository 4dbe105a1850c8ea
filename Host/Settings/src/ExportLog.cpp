// ExportLog: what is logged, kept or passed on.
#include "Settings/ExportLog.h"

#include <utility>

namespace Settings {

ExportLog::ExportLog(PassOn passOn) : mPassOn(std::move(passOn)) {
    mPrevious = Foundation::setLogSink([this](std::string_view message) { take(message); });
}

ExportLog::~ExportLog() { Foundation::setLogSink(std::move(mPrevious)); }

void ExportLog::record(bool on) {
    std::lock_guard lock(mMutex);
    mRecording = on;
}

std::vector<std::string> ExportLog::recorded() const {
    std::lock_guard lock(mMutex);
    return mRecorded;
}

void ExportLog::take(std::string_view message) {
    {
        std::lock_guard lock(mMutex);
        if (mRecording || !mPassOn) {
            mRecorded.emplace_back(message);
            return;
        }
    }
    // Outside the lock: passing on may itself log.
    mPassOn(std::string(message));
}

}  // namespace Settings
