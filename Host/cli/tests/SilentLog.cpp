// SilentLog: preloaded into gleanery by the tests, it takes the place of Foundation's log and sends
// every entry nowhere, as a plug-in that fails without logging why would leave the host.
#include "Foundation/Log.h"

namespace Foundation {

// The plug-in and the host reach the log through the dynamic linker, so this one is theirs.
void Log(std::string_view message) { (void)message; }

}  // namespace Foundation
