// HostedImageSource: what every image source the host hands a plug-in shares, whatever holds its photos.
#pragma once

#include <functional>
#include <utility>

#include "ExportHost/ExportImageSource.h"

namespace ImageSource {

/// An image source whose host side is filled in by the front end that shows the plug-in:
/// exportController() answers the controller set here and clickExport() runs the handler set here
/// (none and nothing until they are set). The photo operations are left to what derives from it: a
/// source answers them from its records (RecordImageSource), a forwarder from the source it holds.
class HostedImageSource : public ExportHost::ExportImageSource {
public:
    /// The controller that exportController() answers; not owned.
    void setExportController(ExportHost::ExportController* controller) { mController = controller; }
    /// What clickExport() does.
    void setClickExportHandler(std::function<void()> handler) { mClickExport = std::move(handler); }

    ExportHost::ExportController* exportController() final { return mController; }
    void clickExport() final {
        if (mClickExport) mClickExport();
    }

private:
    ExportHost::ExportController* mController = nullptr;
    std::function<void()> mClickExport;
};

}  // namespace ImageSource
