// The system log: one message per call, to standard error unless a host replaces the sink.
#pragma once

#include <functional>
#include <string_view>

namespace Foundation {

using LogSink = std::function<void(std::string_view message)>;

/// Writes message as one log entry.
void Log(std::string_view message);

/// Replaces where messages go and answers the sink that was set; an empty sink restores standard error.
LogSink setLogSink(LogSink sink);

}  // namespace Foundation
