// PluginLoader: opens an export plug-in bundle as the host does: its code, its principal class and
// its interface description.
#pragma once

#include <filesystem>
#include <memory>

#include "AppKit/InterfaceLoader.h"
#include "ExportHost/ExportImageSource.h"
#include "ExportHost/ExportPluginProtocol.h"
#include "Foundation/Bundle.h"
#include "Foundation/Result.h"

namespace PluginLoader {

/// A plug-in opened from its bundle, its code loaded with dlopen: the bundle, its principal-class
/// object and the interface made with that object as owner.
class BundledPlugin {
public:
    BundledPlugin(Foundation::Bundle& bundle, std::unique_ptr<ExportHost::ExportPluginProtocol> plugin,
                 std::unique_ptr<AppKit::LoadedInterface> interface);
    ~BundledPlugin();
    BundledPlugin(const BundledPlugin&) = delete;
    BundledPlugin& operator=(const BundledPlugin&) = delete;

    Foundation::Bundle& bundle() const { return mBundle; }
    ExportHost::ExportPluginProtocol& plugin() const { return *mPlugin; }
    /// The objects of the interface description, by id ("settingsView", "progressSheet", …).
    AppKit::LoadedInterface& interface() const { return *mInterface; }

private:
    Foundation::Bundle& mBundle;
    // Declared before the interface so that the views, which point to it, go first.
    std::unique_ptr<ExportHost::ExportPluginProtocol> mPlugin;
    std::unique_ptr<AppKit::LoadedInterface> mInterface;
};

/// Reads the bundle at bundlePath and refuses it, before any of its code is loaded, unless its
/// Info.plist "ExportHostInterfaceVersion" is ExportHost::kInterfaceVersion. Then loads its executable
/// (kept loaded for the life of the process; loading registers its classes and binds its code to the
/// bundle), makes the principal class (Info.plist "NSPrincipalClass") with source, and loads the
/// interface description (Info.plist "InterfaceDescription", a resource of the bundle) with that
/// object as owner, its texts from the bundle's default string table. An error saying what failed
/// and where when any step fails; nothing is thrown.
Foundation::Result<std::unique_ptr<BundledPlugin>> open(const std::filesystem::path& bundlePath,
                                                        ExportHost::ExportImageSource* source);

/// The plug-in a host uses when told none: $GLEANERY_PLUGIN when set, else beside the program,
/// <program dir>/../lib/Gleanery.plugin (the build tree) or the installed one (with the default
/// layout <program dir>/../lib/gleanery/Gleanery.plugin). An error when there is neither.
Foundation::Result<std::filesystem::path> defaultPluginPath();

}  // namespace PluginLoader
