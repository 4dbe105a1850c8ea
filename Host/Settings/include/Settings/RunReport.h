// RunReport: the export controller a front end gives the plug-in, and what a run told it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ExportHost/ExportImageSource.h"

namespace Settings {

/// Keeps the outcome the last export run reported of its destination. Whether an export went
/// through is judged by that report and the run's log alone, never by what is found at the
/// destination, which may be a file from before.
class RunReport final : public ExportHost::ExportController {
public:
    /// Forgets what an earlier run reported; a run that reports nothing has written nothing.
    void clear() { mReported.reset(); }
    /// Why the export is not at the destination, for the user: what the plug-in logged while it ran,
    /// else the reason it reported, else that nothing was written to shown. Empty when the run
    /// reported the export written and logged nothing.
    std::vector<std::string> failures(std::vector<std::string> logged, std::string_view shown) const;

    void cancel(Foundation::Object* sender) override;
    void exportEnded(Foundation::Object* sender, const ExportHost::WriteOutcome& outcome) override;

private:
    std::optional<ExportHost::WriteOutcome> mReported;
};

}  // namespace Settings
