// Parameter assertions and the current assertion handler, which reports and raises.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace Foundation {

/// Raised by the default assertion handler.
class AssertionFailure : public std::logic_error {
public:
    AssertionFailure(std::string method, std::string file, int line, std::string description);
    const std::string& method() const { return mMethod; }
    const std::string& file() const { return mFile; }
    int line() const { return mLine; }
    const std::string& description() const { return mDescription; }

private:
    std::string mMethod;
    std::string mFile;
    int mLine;
    std::string mDescription;
};

class AssertionHandler {
public:
    virtual ~AssertionHandler() = default;
    /// Reports the failure to the log and raises AssertionFailure.
    virtual void handleFailureInMethod(std::string_view method, const void* object, std::string_view file,
                                       int line, std::string_view description);

    static AssertionHandler& currentHandler();
    /// Installs handler (none restores the default) and answers the one that was current.
    static AssertionHandler* setCurrentHandler(AssertionHandler* handler);
};

/// When condition is false, hands the current handler the method, object, file, line and
/// "Invalid parameter not satisfying: <conditionText>".
void parameterAssert(bool condition, std::string_view conditionText, std::string_view method,
                     const void* object, std::string_view file, int line);

}  // namespace Foundation
