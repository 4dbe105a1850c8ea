// RunReport: a run's log first, then its own report, then its silence.
#include "Settings/RunReport.h"

namespace Settings {

std::vector<std::string> RunReport::failures(std::vector<std::string> logged, std::string_view shown) const {
    // The plug-in logs why it wrote nothing, and reports the same line: it is told once.
    if (!logged.empty()) return logged;
    if (!mReported) return {"nothing was written to " + std::string(shown)};
    if (!*mReported) return {mReported->error().message};
    return {};
}

void RunReport::cancel(Foundation::Object* sender) {
    // The run is synchronous: control comes back when startExport returns.
    (void)sender;
}

void RunReport::exportEnded(Foundation::Object* sender, const ExportHost::WriteOutcome& outcome) {
    (void)sender;
    mReported = outcome;
}

}  // namespace Settings
