// An environment variable set for a scope.
#pragma once

#include <optional>
#include <string>

namespace TestSupport {

/// Sets an environment variable (none: unsets it) and puts the former value back when it goes; a change
/// of TZ also resets the process's time-zone state, both ways.
class ScopedEnvironment {
public:
    ScopedEnvironment(std::string name, const std::optional<std::string>& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string mName;
    std::optional<std::string> mPrevious;
};

}  // namespace TestSupport
