// The assertion handler: reports a failed parameter assertion to the log and raises.
#include "Foundation/Assertion.h"

#include "Foundation/Log.h"
#include "ReplaceableDefault.h"

namespace Foundation {

// Turns a failed parameter check into a log entry and an exception. parameterAssert words the
// description and passes it to the current handler, which logs one line and throws an
// AssertionFailure carrying the same details. Looking up and installing the handler both go
// through the same ReplaceableDefault slot.
AssertionFailure::AssertionFailure(std::string method, std::string file, int line, std::string description)
    : std::logic_error(description),
      mMethod(std::move(method)),
      mFile(std::move(file)),
      mLine(line),
      mDescription(std::move(description)) {}

void AssertionHandler::handleFailureInMethod(std::string_view method, const void*, std::string_view file,
                                             int line, std::string_view description) {
    std::string message = "*** Assertion failure in ";
    message.append(method);
    message.append(", ");
    message.append(file);
    message.push_back(':');
    message.append(std::to_string(line));
    message.append(": ");
    message.append(description);
    Log(message);
    // Thrown after logging, so the failure is on record even when a caller catches it. The views
    // are copied into strings because the exception may outlive the buffers they point into.
    throw AssertionFailure(std::string(method), std::string(file), line, std::string(description));
}

AssertionHandler& AssertionHandler::currentHandler() { return detail::ReplaceableDefault<AssertionHandler>::current(); }

AssertionHandler* AssertionHandler::setCurrentHandler(AssertionHandler* handler) {
    return detail::ReplaceableDefault<AssertionHandler>::install(handler);
}

void parameterAssert(bool condition, std::string_view conditionText, std::string_view method,
                     const void* object, std::string_view file, int line) {
    if (condition) return;
    // A conditionText of "count > 0" gives "Invalid parameter not satisfying: count > 0".
    std::string description = "Invalid parameter not satisfying: ";
    description.append(conditionText);
    AssertionHandler::currentHandler().handleFailureInMethod(method, object, file, line, description);
}

}  // namespace Foundation
