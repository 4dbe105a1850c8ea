// HostSession: the plug-in of one run and the photos it is handed, as the host holds them.
#pragma once

#include <memory>

#include "Foundation/Result.h"
#include "ImageSource/ForwardingImageSource.h"
#include "PluginLoader/PluginLoader.h"

namespace Cli {

struct HostSession {
    std::unique_ptr<ImageSource::ForwardingImageSource> photos;
    // Declared after the photos, so that the plug-in, which points to them, goes first.
    std::unique_ptr<PluginLoader::BundledPlugin> plugin;

    /// Opens the plug-in (from where PluginLoader finds it) over no photos yet; an error when it
    /// cannot be opened. The plug-in comes first: its libraries are loaded before any worker holds a
    /// descriptor, and the destination can be checked before a photo is read.
    static Foundation::Result<HostSession> open();
};

}  // namespace Cli
