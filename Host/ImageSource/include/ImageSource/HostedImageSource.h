// HostedImageSource: what every image source the host hands a plug-in shares, whatever holds its photos.
#pragma once

#include <functional>
#include <utility>

#include "ExportHost/ExportImageSource.h"
#include "ImageSource/HostAnswers.h"

namespace ImageSource {

/// An image source whose host side is filled in by the front end that shows the plug-in:
/// exportController() answers the controller set here and clickExport() runs the handler set here
/// (none and nothing until they are set). The photo operations are left to what derives from it: a
/// source answers them from its records (RecordImageSource), a forwarder from the source it holds;
/// both follow the answers set here.
class HostedImageSource : public ExportHost::ExportImageSource {
public:
    /// The controller that exportController() answers; not owned.
    void setExportController(ExportHost::ExportController* controller) { mController = controller; }
    /// What clickExport() does.
    void setClickExportHandler(std::function<void()> handler) { mClickExport = std::move(handler); }

    /// How the photo operations answer from the next call on (HostAnswers); the default answers fill
    /// in as a photo application does and keep paths' bytes.
    virtual void setAnswers(HostAnswers answers) { mAnswers = std::move(answers); }
    const HostAnswers& answers() const { return mAnswers; }

    ExportHost::ExportController* exportController() final { return mController; }
    void clickExport() final {
        if (mClickExport) mClickExport();
    }

private:
    HostAnswers mAnswers;
    ExportHost::ExportController* mController = nullptr;
    std::function<void()> mClickExport;
};

}  // namespace ImageSource
