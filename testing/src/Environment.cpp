// An environment variable set for a scope.
#include "TestSupport/Environment.h"

#include <stdlib.h>

#include <ctime>
#include <utility>

namespace TestSupport {

namespace {

void apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
    } else {
        ::unsetenv(name.c_str());
    }
    // The C library keeps the zone it last read, so it has to be told to read TZ again.
    if (name == "TZ") ::tzset();
}

}  // namespace

ScopedEnvironment::ScopedEnvironment(std::string name, const std::optional<std::string>& value)
    : mName(std::move(name)) {
    // Copied before apply(), since setenv() may invalidate the pointer getenv() gave. An unset
    // variable leaves none, which makes the destructor unset it again.
    if (const char* previous = ::getenv(mName.c_str())) mPrevious = previous;
    apply(mName, value);
}

ScopedEnvironment::~ScopedEnvironment() { apply(mName, mPrevious); }

}  // namespace TestSupport
