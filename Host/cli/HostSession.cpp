// HostSession: the photo source first, since the plug-in is built with it.
#include "HostSession.h"

namespace Cli {

std::optional<HostSession> HostSession::open(std::vector<std::filesystem::path> paths,
                                             PhotoFolder::PhotoFolderSource::Options options, std::string* error) {
    const std::optional<std::filesystem::path> bundle = PluginLoader::defaultPluginPath(error);
    if (!bundle) return std::nullopt;
    HostSession session;
    session.photos = PhotoFolder::PhotoFolderSource::open(std::move(paths), std::move(options), error);
    if (session.photos == nullptr) return std::nullopt;
    session.plugin = PluginLoader::open(*bundle, session.photos.get(), error);
    if (session.plugin == nullptr) return std::nullopt;
    return session;
}

std::optional<HostSession> HostSession::open(std::unique_ptr<ImageSource::HostedImageSource> photos,
                                             std::string* error) {
    if (photos == nullptr) return std::nullopt;
    const std::optional<std::filesystem::path> bundle = PluginLoader::defaultPluginPath(error);
    if (!bundle) return std::nullopt;
    HostSession session;
    session.photos = std::move(photos);
    session.plugin = PluginLoader::open(*bundle, session.photos.get(), error);
    if (session.plugin == nullptr) return std::nullopt;
    return session;
}

}  // namespace Cli
