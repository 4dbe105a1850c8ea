// HostSession: the plug-in over a forwarding source, the photo folders handed to it later.
#include "HostSession.h"

namespace Cli {

std::optional<HostSession> HostSession::open(std::string* error) {
    const std::optional<std::filesystem::path> bundle = PluginLoader::defaultPluginPath(error);
    if (!bundle) return std::nullopt;
    HostSession session;
    session.photos = std::make_unique<ImageSource::ForwardingImageSource>();
    session.plugin = PluginLoader::open(*bundle, session.photos.get(), error);
    if (session.plugin == nullptr) return std::nullopt;
    return session;
}

bool HostSession::readPhotos(std::vector<std::filesystem::path> paths,
                             PhotoFolder::PhotoFolderSource::Options options, std::string* error) {
    auto source = PhotoFolder::PhotoFolderSource::open(std::move(paths), std::move(options));
    if (!source) {
        if (error) *error = source.error().message;
        return false;
    }
    photos->setPhotos(std::move(*source));
    return true;
}

}  // namespace Cli
