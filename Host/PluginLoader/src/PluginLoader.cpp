// PluginLoader: bundle, dynamic loading, principal class and interface description of a plug-in.
#include "PluginLoader/PluginLoader.h"

#include <dlfcn.h>

#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "ExportHost/InterfaceVersion.h"
#include "Foundation/ClassRegistry.h"

namespace PluginLoader {

namespace {

// Whether the bundle was built for this host's interfaces; read from Info.plist alone, since its code
// must not run when they differ. The message says both versions when they do.
std::optional<std::string> interfaceMismatch(const Foundation::Bundle& bundle) {
    const std::string ours = std::to_string(ExportHost::kInterfaceVersion);
    const Foundation::Value* given = bundle.infoDictionary().find(ExportHost::kInterfaceVersionKey);
    // A version written as a string is refused like a missing one, even when its digits are right.
    if (given == nullptr || given->integer() == nullptr) {
        return std::string("Info.plist gives no host interface version (an integer ") +
               ExportHost::kInterfaceVersionKey + "); this host needs version " + ours;
    }
    // Only the exact version passes; newer and older bundles are both refused.
    if (*given->integer() != ExportHost::kInterfaceVersion) {
        return "built for host interface version " + std::to_string(*given->integer()) +
               ", but this host needs version " + ours;
    }
    return std::nullopt;
}

}  // namespace

// The bundle is held by reference and not owned, so it must outlive this object.
BundledPlugin::BundledPlugin(Foundation::Bundle& bundle, std::unique_ptr<ExportHost::ExportPluginProtocol> plugin,
                           std::unique_ptr<AppKit::LoadedInterface> interface)
    : mBundle(bundle), mPlugin(std::move(plugin)), mInterface(std::move(interface)) {}

BundledPlugin::~BundledPlugin() = default;

// The steps run in a fixed order and the first failure ends them. A failure after dlopen leaves
// the plug-in's code loaded, because nothing here closes it.
Foundation::Result<std::unique_ptr<BundledPlugin>> open(const std::filesystem::path& bundlePath,
                                                        ExportHost::ExportImageSource* source) {
    using Foundation::failure;
    const std::string where = bundlePath.string();
    Foundation::Bundle* bundle = Foundation::Bundle::load(bundlePath);
    if (bundle == nullptr) {
        return failure(where + ": not a plug-in bundle (no readable Info.plist with a CFBundleIdentifier)");
    }
    // This must stay ahead of dlopen, which already runs the library's static initializers.
    if (const std::optional<std::string> mismatch = interfaceMismatch(*bundle)) {
        return failure(where + ": " + *mismatch);
    }
    const std::optional<std::filesystem::path> executable = bundle->executablePath();
    if (!executable) return failure(where + ": Info.plist names no executable (CFBundleExecutable)");
    // Never closed: the class registry and the bundle keep pointers into the code.
    if (::dlopen(executable->c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr) {
        // dlerror clears its message when read, so it is called once and kept. It may return null,
        // which must not be appended to a string.
        const char* reason = ::dlerror();
        return failure(where + ": cannot load its code: " + (reason != nullptr ? reason : "unknown reason"));
    }
    // Read only after the code is loaded: a bundle without this key fails here with its library
    // already mapped, and the interface version test relies on that.
    const std::optional<std::string> principal = bundle->objectForInfoDictionaryKey("NSPrincipalClass");
    if (!principal) return failure(where + ": Info.plist names no principal class (NSPrincipalClass)");
    const std::optional<std::string> description = bundle->objectForInfoDictionaryKey("InterfaceDescription");
    if (!description) return failure(where + ": Info.plist names no interface description (InterfaceDescription)");
    const std::optional<std::filesystem::path> descriptionPath = bundle->pathForResource(*description, "");
    if (!descriptionPath) {
        return failure(where + ": the interface description \"" + *description + "\" is not among its resources");
    }

    // The plug-in's own code runs from here on; what it raises stays on this side.
    try {
        // The class is looked up by name among those the code registered while dlopen ran, so this
        // cannot move ahead of the loading.
        auto plugin = Foundation::ClassRegistry::make<ExportHost::ExportPluginProtocol, ExportHost::ExportImageSource*>(
            *principal, source);
        if (plugin == nullptr) return failure(where + ": its code registers no plug-in class \"" + *principal + "\"");
        // The bundle pointer is captured by value, so the function does not depend on this call's
        // local variables.
        const AppKit::Localizer localize = [bundle](std::string_view key) {
            return bundle->localizedStringForKey(key, "");
        };
        std::string loadError;
        // The plug-in is passed as owner and must exist first. As the earlier local it is also
        // destroyed after the interface if a later step throws.
        auto interface = AppKit::InterfaceLoader::load(*descriptionPath, *plugin, localize, &loadError);
        if (interface == nullptr) return failure(descriptionPath->string() + ": " + loadError);
        return std::make_unique<BundledPlugin>(*bundle, std::move(plugin), std::move(interface));
    } catch (const std::exception& raised) {
        // The exception becomes an ordinary error, so callers have just the result to check. The
        // handler after this one takes thrown values that are not std::exception and have no text
        // to show.
        return failure(where + ": the plug-in failed while being set up: " + raised.what());
    } catch (...) {
        return failure(where + ": the plug-in failed while being set up");
    }
}

Foundation::Result<std::filesystem::path> defaultPluginPath() {
    using Foundation::failure;
    // An empty variable counts as unset. A path given this way is returned unchecked, even if
    // nothing is there; open then reports the problem.
    if (const char* chosen = std::getenv("GLEANERY_PLUGIN"); chosen != nullptr && *chosen != '\0') {
        return std::filesystem::path(chosen);
    }
    std::error_code unread;
    // The link names the running executable whatever the working directory or the command line
    // said.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", unread);
    if (unread) return failure("cannot find the running program (/proc/self/exe): " + unread.message());
    const std::filesystem::path dir = program.parent_path();
    // Tried in this order, and the first directory found wins. For a program in /opt/x/bin the
    // first candidate is /opt/x/lib/Gleanery.plugin. The second is built from the program's
    // directory and normalized, so that ".." parts do not show in the message below.
    const std::filesystem::path candidates[] = {
        dir.parent_path() / "lib" / "Gleanery.plugin",
        (dir / GLEANERY_INSTALLED_PLUGIN_FROM_BIN).lexically_normal(),
    };
    std::error_code ignored;
    for (const auto& candidate : candidates) {
        // With an error code is_directory does not throw, and a candidate that cannot be examined
        // counts as absent.
        if (std::filesystem::is_directory(candidate, ignored)) return candidate;
    }
    return failure("no Gleanery.plugin at " + candidates[0].string() + " or " + candidates[1].string() +
                   "; set GLEANERY_PLUGIN to its path");
}

}  // namespace PluginLoader
