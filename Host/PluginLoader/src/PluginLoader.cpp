// PluginLoader: bundle, dynamic loading, principal class and interface description of a plug-in.
#include "PluginLoader/PluginLoader.h"

#include <dlfcn.h>

#include <cstdlib>
#include <exception>
#include <system_error>
#include <utility>

#include "ExportHost/InterfaceVersion.h"
#include "Foundation/ClassRegistry.h"

namespace PluginLoader {

namespace {

void setError(std::string* error, std::string message) {
    if (error != nullptr) *error = std::move(message);
}

// Whether the bundle was built for this host's interfaces; read from Info.plist alone, since its code
// must not run when they differ. The message says both versions when they do.
std::optional<std::string> interfaceMismatch(const Foundation::Bundle& bundle) {
    const std::string ours = std::to_string(ExportHost::kInterfaceVersion);
    const Foundation::Value* given = bundle.infoDictionary().find(ExportHost::kInterfaceVersionKey);
    if (given == nullptr || given->integer() == nullptr) {
        return std::string("Info.plist gives no host interface version (an integer ") +
               ExportHost::kInterfaceVersionKey + "); this host needs version " + ours;
    }
    if (*given->integer() != ExportHost::kInterfaceVersion) {
        return "built for host interface version " + std::to_string(*given->integer()) +
               ", but this host needs version " + ours;
    }
    return std::nullopt;
}

}  // namespace

BundledPlugin::BundledPlugin(Foundation::Bundle& bundle, std::unique_ptr<ExportHost::ExportPluginProtocol> plugin,
                           std::unique_ptr<AppKit::LoadedInterface> interface)
    : mBundle(bundle), mPlugin(std::move(plugin)), mInterface(std::move(interface)) {}

BundledPlugin::~BundledPlugin() = default;

std::unique_ptr<BundledPlugin> open(const std::filesystem::path& bundlePath, ExportHost::ExportImageSource* source,
                                   std::string* error) {
    const std::string where = bundlePath.string();
    Foundation::Bundle* bundle = Foundation::Bundle::load(bundlePath);
    if (bundle == nullptr) {
        setError(error, where + ": not a plug-in bundle (no readable Info.plist with a CFBundleIdentifier)");
        return nullptr;
    }
    if (const std::optional<std::string> mismatch = interfaceMismatch(*bundle)) {
        setError(error, where + ": " + *mismatch);
        return nullptr;
    }
    const std::optional<std::filesystem::path> executable = bundle->executablePath();
    if (!executable) {
        setError(error, where + ": Info.plist names no executable (CFBundleExecutable)");
        return nullptr;
    }
    // Never closed: the class registry and the bundle keep pointers into the code.
    if (::dlopen(executable->c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr) {
        const char* reason = ::dlerror();
        setError(error, where + ": cannot load its code: " + (reason != nullptr ? reason : "unknown reason"));
        return nullptr;
    }
    const std::optional<std::string> principal = bundle->objectForInfoDictionaryKey("NSPrincipalClass");
    if (!principal) {
        setError(error, where + ": Info.plist names no principal class (NSPrincipalClass)");
        return nullptr;
    }
    const std::optional<std::string> description = bundle->objectForInfoDictionaryKey("InterfaceDescription");
    if (!description) {
        setError(error, where + ": Info.plist names no interface description (InterfaceDescription)");
        return nullptr;
    }
    const std::optional<std::filesystem::path> descriptionPath = bundle->pathForResource(*description, "");
    if (!descriptionPath) {
        setError(error, where + ": the interface description \"" + *description + "\" is not among its resources");
        return nullptr;
    }

    // The plug-in's own code runs from here on; what it raises stays on this side.
    try {
        auto plugin = Foundation::ClassRegistry::make<ExportHost::ExportPluginProtocol, ExportHost::ExportImageSource*>(
            *principal, source);
        if (plugin == nullptr) {
            setError(error, where + ": its code registers no plug-in class \"" + *principal + "\"");
            return nullptr;
        }
        const AppKit::Localizer localize = [bundle](std::string_view key) {
            return bundle->localizedStringForKey(key, "");
        };
        std::string loadError;
        auto interface = AppKit::InterfaceLoader::load(*descriptionPath, *plugin, localize, &loadError);
        if (interface == nullptr) {
            setError(error, descriptionPath->string() + ": " + loadError);
            return nullptr;
        }
        return std::make_unique<BundledPlugin>(*bundle, std::move(plugin), std::move(interface));
    } catch (const std::exception& raised) {
        setError(error, where + ": the plug-in failed while being set up: " + raised.what());
    } catch (...) {
        setError(error, where + ": the plug-in failed while being set up");
    }
    return nullptr;
}

std::optional<std::filesystem::path> defaultPluginPath(std::string* error) {
    if (const char* chosen = std::getenv("GLEANERY_PLUGIN"); chosen != nullptr && *chosen != '\0') {
        return std::filesystem::path(chosen);
    }
    std::error_code failure;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failure);
    if (failure) {
        setError(error, "cannot find the running program (/proc/self/exe): " + failure.message());
        return std::nullopt;
    }
    const std::filesystem::path dir = program.parent_path();
    const std::filesystem::path candidates[] = {
        dir.parent_path() / "lib" / "Gleanery.plugin",
        (dir / GLEANERY_INSTALLED_PLUGIN_FROM_BIN).lexically_normal(),
    };
    for (const auto& candidate : candidates) {
        if (std::filesystem::is_directory(candidate, failure)) return candidate;
    }
    setError(error, "no Gleanery.plugin at " + candidates[0].string() + " or " + candidates[1].string() +
                        "; set GLEANERY_PLUGIN to its path");
    return std::nullopt;
}

}  // namespace PluginLoader
