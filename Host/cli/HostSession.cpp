// HostSession: the plug-in over a forwarding source, the photo folders handed to it later.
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

Foundation::Result<void> HostSession::readPhotos(std::vector<std::filesystem::path> paths,
                                                 PhotoFolder::PhotoFolderSource::Options options) {
    auto source = PhotoFolder::PhotoFolderSource::open(std::move(paths), std::move(options));
    if (!source) return Foundation::failure(source.error().message);
    photos->setPhotos(std::move(*source));
    return {};
}

}  // namespace Cli
