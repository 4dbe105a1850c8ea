// What the host asks of an export plug-in and of its settings view.
#pragma once

#include <cstdint>
#include <string>

#include "AppKit/Event.h"
#include "AppKit/View.h"
#include "Foundation/Object.h"

namespace ExportHost {

class ExportImageSource;

/// The host's progress record (two counts, a message object, three flags).
struct ExportPluginProgress {
    std::uint32_t currentItem = 0;
    std::uint32_t totalItems = 0;
    Foundation::Object* message = nullptr;
    std::uint8_t indeterminateProgress = 0;
    std::uint8_t shouldCancel = 0;
    std::uint8_t shouldStop = 0;
};

/// The principal class of an export plug-in. The host builds it through the class registry with
/// its image source (factory signature: std::unique_ptr<ExportPluginProtocol>(ExportImageSource*)),
/// then loads the plug-in's interface description with it as owner.
class ExportPluginProtocol : public Foundation::Object {
public:
    virtual std::string name() = 0;
    virtual void cancelExport() = 0;
    virtual void unlockProgress() = 0;
    virtual void lockProgress() = 0;
    virtual ExportPluginProgress* progress() = 0;
    virtual void performExport(Foundation::Object* unused) = 0;
    virtual void startExport(const std::string& path) = 0;
    virtual void clickExport() = 0;
    virtual bool validateUserCreatedPath(const std::string& path) = 0;
    virtual bool handlesMovieFiles() = 0;
    virtual bool treatSingleSelectionDifferently() = 0;
    virtual std::string defaultDirectory() = 0;
    virtual std::string defaultFileName() = 0;
    virtual std::string getDestinationPath() = 0;
    virtual bool wantsDestinationPrompt() = 0;
    virtual std::string requiredFileType() = 0;
    virtual void viewWillBeDeactivated() = 0;
    virtual void viewWillBeActivated() = 0;
    virtual AppKit::View* lastView() = 0;
    virtual AppKit::View* firstView() = 0;
    virtual AppKit::View* settingsView() = 0;
    /// The text put between two keywords of a photo in the exports that follow; one space until a
    /// host sets another, so a host that never sets one exports as before.
    virtual void setKeywordSeparator(const std::string& separator) = 0;
};

/// The settings view that the host shows in its export dialog.
class ExportPluginBoxProtocol {
public:
    virtual ~ExportPluginBoxProtocol() = default;
    virtual bool performKeyEquivalent(const AppKit::Event& event) = 0;
};

}  // namespace ExportHost
