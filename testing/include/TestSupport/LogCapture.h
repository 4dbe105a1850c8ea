// Foundation's log collected for a scope.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Foundation/Log.h"

namespace TestSupport {

/// Collects every message written to Foundation's log while it lives, from any thread, and puts the
/// former sink back when it goes.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    /// The messages so far, in the order they came.
    std::vector<std::string> messages() const;

private:
    struct Messages;
    // Shared with the sink, which a thread that is logging may still hold after the capture goes.
    std::shared_ptr<Messages> mMessages;
    Foundation::LogSink mPrevious;
};

}  // namespace TestSupport
