// The image source the dialog gives the plug-in: the photos chosen now, and the dialog's own controller.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ImageSource/ForwardingImageSource.h"

namespace GuiHost {

/// Answers for whichever photos are chosen now (none: an export of no photos), so the user can
/// choose other folders without the plug-in being made again. The export controller and
/// clickExport are the dialog's.
class ChosenPhotos final : public ImageSource::ForwardingImageSource {
public:
    /// Keeps a warning about one of the photos ("<path>: <reason>") for the dialog to show after
    /// an export; the photo source sends each once, when the photo is first read.
    void addWarning(std::string warning) { mWarnings.push_back(std::move(warning)); }
    /// The warnings kept since they were last cleared, in the order they came.
    const std::vector<std::string>& warnings() const { return mWarnings; }
    /// Forgets the warnings: other photos are about to be chosen.
    void clearWarnings() { mWarnings.clear(); }

private:
    std::vector<std::string> mWarnings;
};

/// How many files warnings name: each names its file before the first ": ".
std::size_t filesNamedIn(const std::vector<std::string>& warnings);

}  // namespace GuiHost
