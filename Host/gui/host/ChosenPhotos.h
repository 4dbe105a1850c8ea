// The image source the dialog gives the plug-in: the photos chosen now, and the dialog's own controller.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ExportHost/ExportImageSource.h"
#include "ImageSource/HostedImageSource.h"

namespace GuiHost {

/// Answers for whichever photos are chosen now (none: an export of no photos), so the user can
/// choose other folders without the plug-in being made again. The export controller and
/// clickExport are the dialog's.
class ChosenPhotos final : public ImageSource::HostedImageSource {
public:
    /// Replaces the photos; the plug-in sees the new ones from its next call on.
    void setPhotos(std::unique_ptr<ExportHost::ExportImageSource> photos);
    ExportHost::ExportImageSource* photos() const { return mPhotos.get(); }

    /// Keeps a warning about one of the photos ("<path>: <reason>") for the dialog to show after
    /// an export; the photo source sends each once, when the photo is first read.
    void addWarning(std::string warning) { mWarnings.push_back(std::move(warning)); }
    /// The warnings kept since they were last cleared, in the order they came.
    const std::vector<std::string>& warnings() const { return mWarnings; }
    /// Forgets the warnings: other photos are about to be chosen.
    void clearWarnings() { mWarnings.clear(); }

    std::int32_t imageCount() override;
    std::optional<std::string> imagePathAtIndex(std::uint32_t index) override;
    std::optional<std::string> imageTitleAtIndex(std::uint32_t index) override;
    std::optional<Foundation::Date> imageDateAtIndex(std::uint32_t index) override;
    std::optional<Foundation::Record> imageTiffPropertiesAtIndex(std::uint32_t index) override;
    ExportHost::ImageSize imageSizeAtIndex(std::uint32_t index) override;
    std::vector<std::string> imageKeywordsAtIndex(std::uint32_t index) override;
    std::optional<std::string> imageCommentsAtIndex(std::uint32_t index) override;
    std::int32_t imageRatingAtIndex(std::uint32_t index) override;
    double imageRotationAtIndex(std::uint32_t index) override;
    ExportHost::ImageFormat imageFormatAtIndex(std::uint32_t index) override;
    std::optional<std::string> getExtensionForImageFormat(ExportHost::ImageFormat format) override;

private:
    std::unique_ptr<ExportHost::ExportImageSource> mPhotos;
    std::vector<std::string> mWarnings;
};

/// How many files warnings name: each names its file before the first ": ".
std::size_t filesNamedIn(const std::vector<std::string>& warnings);

}  // namespace GuiHost
