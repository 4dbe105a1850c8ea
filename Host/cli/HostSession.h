// HostSession: the photos of one run and the plug-in opened over them, as the host holds them.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ImageSource/HostedImageSource.h"
#include "PhotoFolder/PhotoFolderSource.h"
#include "PluginLoader/PluginLoader.h"

namespace Cli {

struct HostSession {
    std::unique_ptr<ImageSource::HostedImageSource> photos;
    // Declared after the photos, so that the plug-in, which points to them, goes first.
    std::unique_ptr<PluginLoader::BundledPlugin> plugin;

    /// Starts reading the photos at paths and opens the plug-in (from where PluginLoader finds it)
    /// with them as its image source; none, with error set, when either fails.
    [[nodiscard]] static std::optional<HostSession> open(std::vector<std::filesystem::path> paths,
                                                         PhotoFolder::PhotoFolderSource::Options options,
                                                         std::string* error);
    /// Opens the plug-in with photos, an image source already open; none when photos is none (error
    /// then left as it is) or the plug-in fails.
    [[nodiscard]] static std::optional<HostSession> open(std::unique_ptr<ImageSource::HostedImageSource> photos,
                                                         std::string* error);
};

}  // namespace Cli
