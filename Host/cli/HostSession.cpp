// HostSession: the plug-in over a forwarding source, the photos handed to it later.
#include "HostSession.h"

#include <string>

namespace Cli {

Foundation::Result<HostSession> HostSession::open() {
    const auto bundle = PluginLoader::defaultPluginPath();
    if (!bundle) return bundle.error();
    HostSession session;
    session.photos = std::make_unique<ImageSource::ForwardingImageSource>();
    auto plugin = PluginLoader::open(*bundle, session.photos.get());
    if (!plugin) return plugin.error();
    session.plugin = std::move(plugin).value();
    return session;
}

}  // namespace Cli
