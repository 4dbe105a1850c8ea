// ExportLog: Foundation's log taken over by a front end, keeping what an export run logs.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Foundation/Log.h"

namespace Settings {

/// Takes over Foundation's log while it lives and puts the former sink back when it goes. What is
/// logged while recording (the export run) is kept: that is how the plug-in's failures reach the
/// host. The rest goes to passOn, or is kept as well when there is none. Any thread may log.
class ExportLog {
public:
    using PassOn = std::function<void(const std::string& message)>;

    explicit ExportLog(PassOn passOn = {});
    ~ExportLog();
    ExportLog(const ExportLog&) = delete;
    ExportLog& operator=(const ExportLog&) = delete;

    void record(bool on);
    /// What was kept, in the order it came.
    std::vector<std::string> recorded() const;

private:
    void take(std::string_view message);

    PassOn mPassOn;
    Foundation::LogSink mPrevious;
    mutable std::mutex mMutex;
    bool mRecording = false;
    std::vector<std::string> mRecorded;
};

}  // namespace Settings
